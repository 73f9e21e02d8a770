// How a tile looks: its fill, the automatic colour of its icon and texts,
// its shadow, and the values that display kinds show.

export const TILE_FALLBACK_COLOUR = '#64748b'
const SHADOW_FALLBACK: Rgb = [109, 94, 247]
const DARK_TEXT = '#1c1300'
const LIGHT_TEXT = '#ffffff'

export type Rgb = [number, number, number]

export function parseRgb(colour: unknown): Rgb | null {
  if (typeof colour !== 'string') return null
  const m = /^#([0-9a-f]{6})$/i.exec(colour.trim())
  if (!m) return null
  const n = parseInt(m[1], 16)
  return [(n >> 16) & 255, (n >> 8) & 255, n & 255]
}

export function baseColour(backgroundColor: unknown): string {
  return typeof backgroundColor === 'string' && backgroundColor ? backgroundColor : TILE_FALLBACK_COLOUR
}

// The fill: the base colour, see-through by bgOpacity when it is "#rrggbb".
export function fillColour(base: string, bgOpacity: unknown): string {
  const rgb = parseRgb(base)
  if (typeof bgOpacity !== 'number' || !rgb) return base
  return `rgba(${rgb[0]}, ${rgb[1]}, ${rgb[2]}, ${bgOpacity})`
}

export function luminance([r, g, b]: Rgb): number {
  return (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255
}

// Dark text on light colours, white on dark ones; a label draws in its own colour.
export function autoColour(base: string, kind: unknown): string {
  if (kind === 'label') return base
  const rgb = parseRgb(base)
  return rgb && luminance(rgb) > 0.62 ? DARK_TEXT : LIGHT_TEXT
}

export type Depth = 'rest' | 'lifted' | 'pressed'
const SHADOW_ALPHA: Record<Depth, number> = { rest: 0.36, lifted: 0.45, pressed: 0.34 }

export function shadowColour(base: string, depth: Depth): string {
  const [r, g, b] = parseRgb(base) ?? SHADOW_FALLBACK
  return `rgba(${r}, ${g}, ${b}, ${SHADOW_ALPHA[depth]})`
}

const two = (n: number) => String(n).padStart(2, '0')

// Minutes and seconds, with the hours in front from one hour on.
export function formatDuration(totalSeconds: number): string {
  const s = Math.max(0, Math.floor(totalSeconds))
  const hours = Math.floor(s / 3600)
  const rest = `${two(Math.floor((s % 3600) / 60))}:${two(s % 60)}`
  return hours > 0 ? `${hours}:${rest}` : rest
}

export interface ClockOptions {
  hour12?: unknown
  showSeconds?: unknown
  showDate?: unknown
}

export function formatClockTime(now: Date, o: ClockOptions): string {
  let hours = now.getHours()
  if (o.hour12 === true) hours = hours % 12 === 0 ? 12 : hours % 12
  const parts = [two(hours), two(now.getMinutes())]
  if (o.showSeconds === true) parts.push(two(now.getSeconds()))
  return parts.join(':')
}

export function formatClockDate(now: Date, locale: string): string {
  const weekday = now.toLocaleDateString(locale, { weekday: 'short' })
  return `${weekday} ${two(now.getDate())}/${two(now.getMonth() + 1)}`
}

// The colour text of the hex field: hex digits only, 3 (each doubled) or 6
// of them, one leading "#" optional; lower case.
export function parseHexColour(text: string): string | null {
  let s = text.trim()
  if (s.startsWith('#')) s = s.slice(1)
  if (!/^[0-9a-f]+$/i.test(s)) return null
  if (s.length === 3) s = [...s].map((c) => c + c).join('')
  return s.length === 6 ? `#${s.toLowerCase()}` : null
}

// While typing, a short start is not yet wrong.
export function hexLooksValid(text: string): boolean {
  let s = text.trim()
  if (s.startsWith('#')) s = s.slice(1)
  return s.length < 3 || parseHexColour(text) !== null
}

export interface DrawRect {
  x: number
  y: number
  w: number
  h: number
}

// An image covering a square: scaled by the larger factor and centred.
export function coverSquare(width: number, height: number, side: number): DrawRect {
  const scale = Math.max(side / width, side / height)
  const w = width * scale
  const h = height * scale
  return { x: (side - w) / 2, y: (side - h) / 2, w, h }
}

// A background's size: its longer side at most `limit`, never enlarged, each side at least 1.
export function fitLongerSide(width: number, height: number, limit: number): { w: number; h: number } {
  const scale = Math.min(1, limit / Math.max(width, height))
  return { w: Math.max(1, Math.round(width * scale)), h: Math.max(1, Math.round(height * scale)) }
}

export interface SizePreset {
  label: string
  w: number
  h: number
}

export const SIZE_PRESETS: readonly SizePreset[] = [
  { label: '⅓×⅓', w: 1, h: 1 },
  { label: '1×⅓', w: 3, h: 1 },
  { label: '1×1', w: 3, h: 3 },
  { label: '2×1', w: 6, h: 3 },
  { label: '1×2', w: 3, h: 6 },
  { label: '2×2', w: 6, h: 6 },
  { label: '3×2', w: 9, h: 6 },
]
