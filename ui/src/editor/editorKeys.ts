import type { Rect } from '../layout/geometry'
import type { LayoutButton } from '../layout/types'
import { deepCopy } from '../util/jsonValue'

// The editor's keys: copy and paste of the selected button, delete, arrows
// to move or (with Shift) resize it, and Ctrl/Cmd+S to save. Text fields
// keep their keys, except for saving.

export type EditorCommand =
  | { type: 'save' }
  | { type: 'copy' }
  | { type: 'paste' }
  | { type: 'delete' }
  | { type: 'move'; dx: number; dy: number }
  | { type: 'resize'; dw: number; dh: number }

export interface KeyInput {
  key: string
  ctrlKey: boolean
  metaKey: boolean
  shiftKey: boolean
}

const ARROWS: Record<string, [number, number]> = {
  ArrowLeft: [-1, 0],
  ArrowRight: [1, 0],
  ArrowUp: [0, -1],
  ArrowDown: [0, 1],
}

export function editorCommand(e: KeyInput, inField: boolean): EditorCommand | null {
  const command = e.ctrlKey || e.metaKey
  const key = e.key.length === 1 ? e.key.toLowerCase() : e.key
  if (command && !e.shiftKey && key === 's') return { type: 'save' }
  if (inField) return null
  if (command && key === 'c') return { type: 'copy' }
  if (command && key === 'v') return { type: 'paste' }
  if (key === 'Delete' || key === 'Backspace') return { type: 'delete' }
  const arrow = ARROWS[key]
  if (!arrow || command) return null
  return e.shiftKey ? { type: 'resize', dw: arrow[0], dh: arrow[1] } : { type: 'move', dx: arrow[0], dy: arrow[1] }
}

export function isTextEntry(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false
  return target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName)
}

// What the commands act on: the layout store's operations.
export interface EditorTarget {
  readonly dirty: boolean
  readonly selectedId: string | null
  readonly currentButtons: readonly LayoutButton[]
  saveLayout(): Promise<boolean>
  removeButton(id: string): void
  placeButton(id: string, rect: Rect): boolean
  pasteButton(button: LayoutButton): string
}

// Installs the handler on the window; the copied button lives as long as
// the handler. While `paused` answers true (the shortcut recorder runs) the
// keys are left alone. Answers the function that removes it.
export function installEditorKeys(target: EditorTarget, paused: () => boolean = () => false): () => void {
  let copied: LayoutButton | null = null
  const selected = () => target.currentButtons.find((b) => b.id === target.selectedId) ?? null

  function run(command: EditorCommand): boolean {
    const button = selected()
    switch (command.type) {
      case 'save':
        if (target.dirty) void target.saveLayout()
        return false
      case 'copy':
        if (button) copied = deepCopy(button)
        return false
      case 'paste':
        if (copied) target.pasteButton(copied)
        return copied !== null
      case 'delete':
        if (button) target.removeButton(button.id)
        return button !== null
      case 'move':
        if (button) target.placeButton(button.id, { ...button, x: button.x + command.dx, y: button.y + command.dy })
        return button !== null
      case 'resize':
        if (button) target.placeButton(button.id, { ...button, w: button.w + command.dw, h: button.h + command.dh })
        return button !== null
    }
  }

  const onKeyDown = (e: KeyboardEvent) => {
    if (paused()) return
    const command = editorCommand(e, isTextEntry(e.target))
    if (command && run(command)) e.preventDefault()
  }
  window.addEventListener('keydown', onKeyDown)
  return () => window.removeEventListener('keydown', onKeyDown)
}
