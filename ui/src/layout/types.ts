// The layout document as the dashboard holds it. Buttons carry many keys
// that only the editor and the pads read; they pass through untouched.

export interface LayoutButton {
  id: string
  label?: string
  icon?: string
  backgroundColor?: string
  buttonKind?: string
  actionType?: string
  x: number
  y: number
  w: number
  h: number
  [key: string]: unknown
}

export interface LayoutPage {
  id: string
  name: string
  buttons: LayoutButton[]
}

export interface LayoutBoard {
  id: string
  name: string
  icon?: string
  rows: number
  cols: number
  gridUnit: 3
  pages: LayoutPage[]
  theme?: string
  accentColor?: string
}

export interface IconDataEntry {
  body: string
  width: number
  height: number
}

export interface Layout {
  rows: number
  cols: number
  pages: LayoutPage[]
  buttons: LayoutButton[]
  theme?: string
  accentColor?: string
  boards: LayoutBoard[]
  activeBoardId: string
  iconData: Record<string, IconDataEntry>
}

export const KNOWN_THEMES = ['cyber', 'midnight', 'ember', 'light', 'dark'] as const

export function isKnownTheme(value: unknown): value is string {
  return typeof value === 'string' && (KNOWN_THEMES as readonly string[]).includes(value)
}

export function isHexColor(value: unknown): value is string {
  return typeof value === 'string' && /^#[0-9a-fA-F]{6}$/.test(value)
}
