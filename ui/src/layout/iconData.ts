import type { IconShape } from '../icons/lookup'
import { isObject } from '../util/jsonValue'
import type { IconDataEntry, Layout, LayoutButton } from './types'

// The pads draw icons from the layout's iconData, so a saved layout carries
// the shape of every icon it uses. Uploaded images (data URLs) are left out,
// and so are ids the renderer does not know.

function iconIdsOf(button: LayoutButton): string[] {
  const ids: string[] = []
  if (typeof button.icon === 'string') ids.push(button.icon)
  const toggle = button.toggleConfig
  if (toggle && typeof toggle === 'object' && typeof (toggle as { onIcon?: unknown }).onIcon === 'string') {
    ids.push((toggle as { onIcon: string }).onIcon)
  }
  return ids
}

function iconIdsOfButtons(buttons: readonly LayoutButton[]): string[] {
  const ids = new Set<string>()
  for (const button of buttons) {
    for (const id of iconIdsOf(button)) if (id && !id.startsWith('data:')) ids.add(id)
  }
  return [...ids]
}

export function usedIconIds(layout: Layout): string[] {
  return iconIdsOfButtons([...layout.boards.flatMap((b) => b.pages), ...layout.pages].flatMap((p) => p.buttons))
}

// The icons of the page a stored layout opens on (the active board's
// first), read without normalising the whole document.
export function firstPageIconIds(stored: unknown): string[] {
  const doc = isObject(stored) ? stored : {}
  const boards = Array.isArray(doc.boards) ? doc.boards.filter(isObject) : []
  const board = boards.find((b) => b.id === doc.activeBoardId) ?? boards[0] ?? doc
  const page = Array.isArray(board.pages) && isObject(board.pages[0]) ? board.pages[0] : board
  const buttons = Array.isArray(page.buttons) ? page.buttons.filter(isObject) : []
  return iconIdsOfButtons(buttons as unknown as LayoutButton[])
}

export function buildIconData(layout: Layout, shapeOf: (id: string) => IconShape | null): Record<string, IconDataEntry> {
  const data: Record<string, IconDataEntry> = {}
  for (const id of usedIconIds(layout)) {
    const shape = shapeOf(id)
    if (shape) data[id] = { body: shape.body, width: shape.width || 24, height: shape.height || 24 }
  }
  return data
}

// The well-formed entries of a stored layout's iconData: the shapes it was
// saved with, kept for icons whose set the page has not loaded yet.
export function storedIconData(value: unknown): Record<string, IconDataEntry> {
  const data: Record<string, IconDataEntry> = {}
  if (!isObject(value)) return data
  for (const [id, entry] of Object.entries(value)) {
    const e = entry as Partial<IconDataEntry> | null
    if (e && typeof e.body === 'string' && typeof e.width === 'number' && typeof e.height === 'number') {
      data[id] = { body: e.body, width: e.width, height: e.height }
    }
  }
  return data
}
