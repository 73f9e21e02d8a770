import { getIcon } from '@iconify/vue'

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
