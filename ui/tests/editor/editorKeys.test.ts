import { afterEach, describe, expect, it, vi } from 'vitest'
import { editorCommand, installEditorKeys, type EditorCommand, type EditorTarget } from '../../src/editor/editorKeys'
import type { Rect } from '../../src/layout/geometry'
import type { LayoutButton } from '../../src/layout/types'

const key = (k: string, mods: Partial<{ ctrl: boolean; meta: boolean; shift: boolean }> = {}) => ({
  key: k, ctrlKey: !!mods.ctrl, metaKey: !!mods.meta, shiftKey: !!mods.shift,
})

describe('editorCommand', () => {
  it.each<[string, ReturnType<typeof key>, boolean, EditorCommand | null]>([
    ['Ctrl+S saves', key('s', { ctrl: true }), false, { type: 'save' }],
    ['Cmd+S saves, also inside a field', key('S', { meta: true }), true, { type: 'save' }],
    ['Ctrl+Shift+S does not', key('S', { ctrl: true, shift: true }), false, null],
    ['Ctrl+C copies', key('c', { ctrl: true }), false, { type: 'copy' }],
    ['Ctrl+C in a field is the field’s', key('c', { ctrl: true }), true, null],
    ['Cmd+V pastes', key('v', { meta: true }), false, { type: 'paste' }],
    ['Delete removes', key('Delete'), false, { type: 'delete' }],
    ['Backspace removes', key('Backspace'), false, { type: 'delete' }],
    ['Backspace in a field is the field’s', key('Backspace'), true, null],
    ['an arrow moves', key('ArrowLeft'), false, { type: 'move', dx: -1, dy: 0 }],
    ['Shift and an arrow resizes', key('ArrowDown', { shift: true }), false, { type: 'resize', dw: 0, dh: 1 }],
    ['Ctrl and an arrow does nothing', key('ArrowUp', { ctrl: true }), false, null],
    ['a letter does nothing', key('a'), false, null],
  ])('%s', (_name, input, inField, expected) => {
    expect(editorCommand(input, inField)).toEqual(expected)
  })
})

describe('installEditorKeys', () => {
  let remove: (() => void) | null = null
  afterEach(() => remove?.())

  function target(selectedId: string | null, dirty = false) {
    const button: LayoutButton = { id: 'b', label: 'B', x: 2, y: 1, w: 3, h: 3 }
    const t = {
      dirty,
      selectedId,
      currentButtons: [button],
      saveLayout: vi.fn(async () => true),
      removeButton: vi.fn(),
      placeButton: vi.fn((_id: string, _rect: Rect) => true),
      pasteButton: vi.fn(() => 'copy'),
    } satisfies EditorTarget
    remove = installEditorKeys(t)
    return { t, button }
  }

  const press = (k: string, mods: Partial<{ ctrl: boolean; shift: boolean }> = {}, on: EventTarget = window) => {
    const event = new KeyboardEvent('keydown', { key: k, ctrlKey: !!mods.ctrl, shiftKey: !!mods.shift, bubbles: true, cancelable: true })
    on.dispatchEvent(event)
    return event
  }

  it('copies the selected button and pastes the copy it holds, even after the source changed', () => {
    const { t, button } = target('b')
    press('c', { ctrl: true })
    button.label = 'changed'
    press('v', { ctrl: true })
    expect(t.pasteButton).toHaveBeenCalledWith(expect.objectContaining({ id: 'b', label: 'B' }))
  })

  it('pastes nothing before anything was copied', () => {
    const { t } = target('b')
    press('v', { ctrl: true })
    expect(t.pasteButton).not.toHaveBeenCalled()
  })

  it('moves and resizes the selected button through placeButton, and keeps the page from scrolling', () => {
    const { t } = target('b')
    expect(press('ArrowRight').defaultPrevented).toBe(true)
    press('ArrowUp', { shift: true })
    expect(t.placeButton.mock.calls.map(([id, r]) => [id, r.x, r.y, r.w, r.h])).toEqual([['b', 3, 1, 3, 3], ['b', 2, 1, 3, 2]])
  })

  it('does nothing to buttons without a selection, and leaves keys typed in a field alone', () => {
    const { t } = target(null)
    press('Delete')
    expect(t.removeButton).not.toHaveBeenCalled()
    remove?.()
    const second = target('b').t
    const input = document.createElement('input')
    document.body.appendChild(input)
    press('Delete', {}, input)
    expect(second.removeButton).not.toHaveBeenCalled()
    press('Delete')
    expect(second.removeButton).toHaveBeenCalledWith('b')
    input.remove()
  })

  it('saves on Ctrl+S only with unsaved edits', () => {
    const clean = target('b', false).t
    press('s', { ctrl: true })
    expect(clean.saveLayout).not.toHaveBeenCalled()
    remove?.()
    const { t } = target(null, true)
    press('s', { ctrl: true })
    expect(t.saveLayout).toHaveBeenCalledOnce()
  })
})
