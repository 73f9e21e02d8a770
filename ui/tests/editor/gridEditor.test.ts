import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import GridEditor from '../../src/components/editor/GridEditor.vue'
import { normalizeLayout } from '../../src/layout/normalize'
import { useLayoutStore } from '../../src/stores/layout'
import { useToastStore } from '../../src/stores/toast'
import { FakeBridge, removeBridge, settle } from '../fakeBridge'
import { freshDashboard } from '../freshDashboard'
import { TEXTS } from '../layout/texts'

let bridge: FakeBridge

async function editor(layout: unknown) {
  localStorage.setItem('local_layout', JSON.stringify(normalizeLayout(layout, TEXTS)))
  const store = useLayoutStore()
  await settle()
  bridge.calls = []
  return { store, wrapper: mount(GridEditor, { attachTo: document.body }) }
}

const twoBoards = {
  activeBoardId: 'a',
  boards: [
    { id: 'a', name: 'Work', gridUnit: 3, rows: 9, cols: 12, pages: [
      { id: 'p1', name: 'One', buttons: [{ id: 'x', x: 6, y: 3, w: 3, h: 3 }] },
      { id: 'p2', name: 'Two', buttons: [] },
    ] },
    { id: 'b', name: 'Games', gridUnit: 3, buttons: [] },
  ],
}

beforeEach(() => {
  bridge = freshDashboard()
})
afterEach(() => {
  document.body.innerHTML = ''
  removeBridge()
})

describe('board bar', () => {
  it('removes a board only after the warning is answered yes', async () => {
    const { store, wrapper } = await editor(twoBoards)
    bridge.answer('dialog.ask', false)
    await wrapper.get('[data-board-id="b"] [data-action="remove"]').trigger('click')
    await flushPromises()
    expect(store.boards).toHaveLength(2)
    bridge.answer('dialog.ask', true)
    await wrapper.get('[data-board-id="b"] [data-action="remove"]').trigger('click')
    await flushPromises()
    expect(store.boards.map((b) => b.id)).toEqual(['a'])
    expect(bridge.callsOf('dialog.ask')[0]).toEqual({ message: 'Delete the board "Games" and all of its buttons?', kind: 'warning' })
    expect(wrapper.find('[data-testid="board-bar"] [data-action="remove"]').exists()).toBe(false)
  })

  it('switches boards on a click and duplicates without switching', async () => {
    const { store, wrapper } = await editor(twoBoards)
    await wrapper.get('[data-board-id="a"] [data-action="duplicate"]').trigger('click')
    expect(store.boards.map((b) => b.name)).toEqual(['Work', 'Games', 'Work (copy)'])
    expect(store.layout.activeBoardId).toBe('a')
    await wrapper.get('[data-board-id="b"]').trigger('click')
    await flushPromises()
    expect(store.layout.activeBoardId).toBe('b')
  })

  it('renames as the user types and shows the kept name after a blank entry', async () => {
    const { store, wrapper } = await editor(twoBoards)
    const field = wrapper.get('[data-board-id="a"] [data-testid="board-name"]')
    await field.setValue('')
    expect(store.boards[0].name).toBe('Work')
    await field.trigger('blur')
    expect((field.element as HTMLInputElement).value).toBe('Work')
    await field.setValue('Office')
    expect(store.boards[0].name).toBe('Office')
  })
})

describe('page tabs', () => {
  it('renames in place: Enter commits, Escape cancels, an empty name gives the default', async () => {
    const { store, wrapper } = await editor(twoBoards)
    const tab = () => wrapper.get('[data-page-tab="1"]')
    await tab().get('[data-action="rename"]').trigger('click')
    await wrapper.get('[data-testid="page-name-field"]').setValue('Media')
    await wrapper.get('[data-testid="page-name-field"]').trigger('keydown', { key: 'Escape' })
    expect(store.layout.pages[1].name).toBe('Two')
    await tab().get('button').trigger('dblclick')
    await wrapper.get('[data-testid="page-name-field"]').setValue('Media')
    await wrapper.get('[data-testid="page-name-field"]').trigger('keydown', { key: 'Enter' })
    expect(store.layout.pages[1].name).toBe('Media')
    await tab().get('[data-action="rename"]').trigger('click')
    await wrapper.get('[data-testid="page-name-field"]').setValue(' ')
    await wrapper.get('[data-testid="page-name-field"]').trigger('blur')
    expect(store.layout.pages[1].name).toBe('Page 2')
  })

  it('adds, shows and removes pages, and keeps the preview frame', async () => {
    const { store, wrapper } = await editor(twoBoards)
    await wrapper.get('[data-testid="add-page"]').trigger('click')
    expect(store.currentPageIndex).toBe(2)
    await wrapper.get('[data-page-tab="0"] button').trigger('click')
    expect(store.currentPageIndex).toBe(0)
    await wrapper.get('[data-page-tab="2"] [data-action="remove"]').trigger('click')
    expect(store.layout.pages).toHaveLength(2)
    await wrapper.get('[data-frame="tablet"]').trigger('click')
    expect(localStorage.getItem('vl-preview-frame')).toBe('tablet')
  })
})

describe('editor header', () => {
  it('tidies up after the warning and says what happened', async () => {
    const { store, wrapper } = await editor(twoBoards)
    bridge.answer('dialog.ask', true)
    await wrapper.get('[data-testid="tidy-up"]').trigger('click')
    await flushPromises()
    expect(store.currentButtons.map((b) => [b.x, b.y])).toEqual([[0, 0]])
    expect(useToastStore().latest?.message).toBe('Buttons tidied up')
    await wrapper.get('[data-testid="tidy-up"]').trigger('click')
    await flushPromises()
    expect(useToastStore().latest?.message).toBe('The buttons are already tidy')
  })

  it('shows the unsaved bar while there are edits, and saves or discards from it', async () => {
    const { store, wrapper } = await editor(twoBoards)
    expect(wrapper.find('[data-testid="unsaved-bar"]').exists()).toBe(false)
    await wrapper.get('[data-testid="add-button"]').trigger('click')
    expect(wrapper.find('[data-testid="unsaved-bar"]').exists()).toBe(true)
    await wrapper.get('[data-testid="discard"]').trigger('click')
    expect(store.currentButtons).toHaveLength(1)
    await wrapper.get('[data-testid="add-button"]').trigger('click')
    await wrapper.get('[data-testid="save"]').trigger('click')
    await flushPromises()
    expect(store.dirty).toBe(false)
    expect(bridge.callsOf('save_layout_config')).toHaveLength(1)
    expect(wrapper.findAll('[data-testid="tile"]')).toHaveLength(2)
  })

  it('moves a button released over another page tab to that page', async () => {
    const { store, wrapper } = await editor(twoBoards)
    const tab = wrapper.get('[data-page-tab="1"]').element
    document.elementFromPoint = vi.fn(() => tab)
    const tile = wrapper.get('[data-tile]').element
    tile.dispatchEvent(new MouseEvent('pointerdown', { clientX: 10, clientY: 10, button: 0, bubbles: true }))
    window.dispatchEvent(new MouseEvent('pointermove', { clientX: 40, clientY: 700 }))
    await wrapper.vm.$nextTick()
    expect(wrapper.get('[data-page-tab="1"]').classes()).toContain('ring-2')
    window.dispatchEvent(new MouseEvent('pointerup', { clientX: 40, clientY: 700 }))
    expect(store.layout.pages.map((p) => p.buttons.map((b) => b.id))).toEqual([[], ['x']])
    delete (document as { elementFromPoint?: unknown }).elementFromPoint
  })
})
