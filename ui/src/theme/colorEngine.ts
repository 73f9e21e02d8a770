import { reactive, readonly } from 'vue'
import { readJson, readText, writeJson, writeText, STORAGE_KEYS } from '../util/storage'
import { hslToRgb, mixTowards, parseHex, rgba, rgbToHsl, toHex, type Hsl } from './color'
import { isHexColor } from '../layout/types'

// The dashboard's colour mode, its per-mode colours and the brand colour
// (the board's accent, else the mode's tint), applied as root variables.

export type Mode = 'light' | 'dark'
export type ModeColorName = 'bg' | 'tint'
type ModeColors = Partial<Record<ModeColorName, string>>

interface Range {
  s: [number, number]
  l: [number, number]
}

const RANGES: Record<Mode, Record<ModeColorName, Range>> = {
  light: { bg: { s: [0, 60], l: [88, 98] }, tint: { s: [45, 100], l: [35, 68] } },
  dark: { bg: { s: [0, 45], l: [4, 22] }, tint: { s: [45, 100], l: [58, 80] } },
}

const state = reactive({
  mode: 'light' as Mode,
  colors: { light: {} as ModeColors, dark: {} as ModeColors },
  boardAccent: null as string | null,
})

export const colorState = readonly(state)

export function isMode(value: unknown): value is Mode {
  return value === 'light' || value === 'dark'
}

export function storedMode(): Mode | null {
  const value = readText(STORAGE_KEYS.mode)
  return isMode(value) ? value : null
}

// Light for the "light" theme, dark for every other name.
export function modeForTheme(theme: string | undefined | null): Mode {
  return (theme ?? 'cyber') === 'light' ? 'light' : 'dark'
}

// A per-mode colour brought into its allowed saturation and lightness, or
// null when the text is not a colour.
export function clampModeColor(mode: Mode, name: ModeColorName, value: unknown): string | null {
  if (typeof value !== 'string') return null
  const rgb = parseHex(value)
  if (!rgb) return null
  const hsl = rgbToHsl(rgb)
  const { s, l } = RANGES[mode][name]
  const cs = Math.min(s[1], Math.max(s[0], hsl.s))
  const cl = Math.min(l[1], Math.max(l[0], hsl.l))
  if (cs === hsl.s && cl === hsl.l) return value.toLowerCase()
  return toHex(hslToRgb({ h: hsl.h, s: cs, l: cl }))
}

function readStoredColors(): Record<Mode, ModeColors> {
  const stored = readJson(STORAGE_KEYS.appColors)
  const out: Record<Mode, ModeColors> = { light: {}, dark: {} }
  if (!stored || typeof stored !== 'object') return out
  for (const mode of ['light', 'dark'] as const) {
    const entry = (stored as Record<string, unknown>)[mode]
    if (!entry || typeof entry !== 'object') continue
    for (const name of ['bg', 'tint'] as const) {
      const clamped = clampModeColor(mode, name, (entry as Record<string, unknown>)[name])
      if (clamped) out[mode][name] = clamped
    }
  }
  return out
}

function systemPrefersDark(): boolean {
  try {
    return typeof matchMedia === 'function' && matchMedia('(prefers-color-scheme: dark)').matches
  } catch {
    return false
  }
}

// The variables that follow from a background colour in a mode.
export function surfaceVariables(mode: Mode, bg: string): Record<string, string> {
  const dark = mode === 'dark'
  return {
    '--bg': bg,
    '--bg-subtle': mixTowards(bg, 'black', dark ? 0.33 : 0.035),
    '--surface': mixTowards(bg, 'white', dark ? 0.04 : 0.8),
    '--surface-2': mixTowards(bg, 'white', dark ? 0.075 : 0.55),
    '--surface-hover': dark ? mixTowards(bg, 'white', 0.09) : mixTowards(bg, 'black', 0.012),
  }
}

export function brandVariables(brand: string): Record<string, string> {
  return {
    '--brand': brand,
    '--brand-strong': mixTowards(brand, 'black', 0.18),
    '--brand-soft': rgba(brand, 0.12),
    '--brand-ring': rgba(brand, 0.32),
  }
}

const SURFACE_KEYS = ['--bg', '--bg-subtle', '--surface', '--surface-2', '--surface-hover']
const BRAND_KEYS = ['--brand', '--brand-strong', '--brand-soft', '--brand-ring']

function setVariables(keys: string[], values: Record<string, string> | null): void {
  const style = document.documentElement.style
  for (const key of keys) {
    if (values) style.setProperty(key, values[key])
    else style.removeProperty(key)
  }
}

export function applyColors(): void {
  const own = state.colors[state.mode]
  setVariables(SURFACE_KEYS, own.bg ? surfaceVariables(state.mode, own.bg) : null)
  const brand = state.boardAccent ?? own.tint
  setVariables(BRAND_KEYS, brand ? brandVariables(brand) : null)
}

// Sets the mode on the document root; only the user's own choice is stored.
export function setMode(mode: Mode, options: { persist?: boolean } = {}): void {
  state.mode = mode
  document.documentElement.dataset.mode = mode
  if (options.persist) writeText(STORAGE_KEYS.mode, mode)
  applyColors()
}

// The board's accent colour overrides the mode's tint while it is valid.
export function setBoardAccent(colour: string | null | undefined): void {
  state.boardAccent = isHexColor(colour) ? colour : null
  applyColors()
}

export function initColorState(): void {
  state.colors = readStoredColors()
  setMode(storedMode() ?? (systemPrefersDark() ? 'dark' : 'light'))
}

// At start the colour mode follows the stored "theme" name ("cyber" when
// absent, so dark) unless the user has chosen a mode: a stored mode wins.
export function applyStartMode(): void {
  if (storedMode()) return
  setMode(modeForTheme(readText(STORAGE_KEYS.theme)))
}

// Shown when a mode has no colour of its own.
export const DEFAULT_MODE_COLORS: Record<Mode, Record<ModeColorName, string>> = {
  light: { bg: '#f4f4f9', tint: '#6d5ef7' },
  dark: { bg: '#121320', tint: '#8474ff' },
}

export function modeColorRange(mode: Mode, name: ModeColorName): Range {
  return RANGES[mode][name]
}

export function effectiveModeColor(mode: Mode, name: ModeColorName): string {
  return state.colors[mode][name] ?? DEFAULT_MODE_COLORS[mode][name]
}

function storeColors(): void {
  writeJson(STORAGE_KEYS.appColors, state.colors)
}

// Stores one mode's colour, clamped into its range; a text that is not a
// colour removes it.
export function setModeColor(mode: Mode, name: ModeColorName, value: string): void {
  const clamped = clampModeColor(mode, name, value)
  const next = { ...state.colors[mode] }
  if (clamped) next[name] = clamped
  else delete next[name]
  state.colors = { ...state.colors, [mode]: next }
  storeColors()
  applyColors()
}

export function resetModeColors(mode: Mode): void {
  state.colors = { ...state.colors, [mode]: {} }
  storeColors()
  applyColors()
}

export function modeColorFromHsl(h: number, s: number, l: number): string {
  return toHex(hslToRgb({ h, s, l }))
}

export function hslOfColor(hex: string): Hsl | null {
  const rgb = parseHex(hex)
  return rgb ? rgbToHsl(rgb) : null
}
