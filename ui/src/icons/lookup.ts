import { getIcon, loadIcons } from '@iconify/vue'
import { awaitsLoading } from './onDemand'

export interface IconShape {
  body: string
  width: number
  height: number
}

// The SVG body of a registered icon, or null when the renderer does not know it.
export function registeredIconShape(id: string): IconShape | null {
  const icon = getIcon(id)
  if (!icon) return null
  return { body: icon.body, width: icon.width || 24, height: icon.height || 24 }
}

// The ids among `ids` whose shape is not in the page yet but can be loaded.
export function unloadedIconIds(ids: readonly string[]): string[] {
  return ids.filter(awaitsLoading)
}

// Resolves once the sets have answered for every id (found or not).
export function loadIconShapes(ids: readonly string[]): Promise<void> {
  if (ids.length === 0) return Promise.resolve()
  return new Promise((resolve) => {
    loadIcons([...ids], (_loaded, _missing, pending) => {
      if (pending.length === 0) resolve()
    })
  })
}
