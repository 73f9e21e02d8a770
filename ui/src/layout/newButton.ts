import type { Rect } from './geometry'
import type { LayoutButton, LayoutPage } from './types'
import { deepCopy } from '../util/jsonValue'

export const NEW_BUTTON_PALETTE = [
  '#4f46e5', '#059669', '#ea580c', '#db2777', '#0891b2', '#ca8a04',
  '#7c3aed', '#dc2626', '#0d9488', '#2563eb', '#65a30d', '#475569',
] as const

function colourKey(value: unknown): string {
  return typeof value === 'string' ? value.trim().toLowerCase() : ''
}

// The palette colour that the board's buttons use least, the earliest on a tie,
// so that new buttons stand apart from the ones already there.
export function newButtonColour(pages: readonly LayoutPage[]): string {
  const uses = new Map<string, number>(NEW_BUTTON_PALETTE.map((c) => [c, 0]))
  for (const page of pages) {
    for (const button of page.buttons) {
      const key = colourKey(button.backgroundColor)
      if (uses.has(key)) uses.set(key, uses.get(key)! + 1)
    }
  }
  let best: string = NEW_BUTTON_PALETTE[0]
  for (const colour of NEW_BUTTON_PALETTE) if (uses.get(colour)! < uses.get(best)!) best = colour
  return best
}

export function makeNewButton(id: string, label: string, colour: string, rect: Rect): LayoutButton {
  return {
    id,
    label,
    icon: 'mdi:button',
    backgroundColor: colour,
    buttonKind: 'action',
    actionType: 'shortcut',
    shortcutValue: 'Ctrl+F1',
    x: rect.x,
    y: rect.y,
    w: rect.w,
    h: rect.h,
  }
}

// A pasted or duplicated button: a deep copy under a new id, its label marked.
export function copyOfButton(source: LayoutButton, id: string): LayoutButton {
  const copy = deepCopy(source)
  copy.id = id
  if (typeof source.label === 'string' && source.label.length > 0) copy.label = `${source.label} (copy)`
  return copy
}
