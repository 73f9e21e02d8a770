import type { IconShape } from '../icons/lookup'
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

export function usedIconIds(layout: Layout): string[] {
  const pages = [...layout.boards.flatMap((b) => b.pages), ...layout.pages]
  const ids = new Set<string>()
  for (const page of pages) {
    for (const button of page.buttons) {
      for (const id of iconIdsOf(button)) if (id && !id.startsWith('data:')) ids.add(id)
    }
  }
  return [...ids]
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
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return data
  for (const [id, entry] of Object.entries(value as Record<string, unknown>)) {
    const e = entry as Partial<IconDataEntry> | null
    if (e && typeof e.body === 'string' && typeof e.width === 'number' && typeof e.height === 'number') {
      data[id] = { body: e.body, width: e.width, height: e.height }
    }
  }
  return data
}
