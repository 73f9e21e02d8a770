import { readText, writeText, STORAGE_KEYS } from '../util/storage'

// The shape the grid is previewed in: the whole editor area, or the screen
// of a phone or tablet.

export const PREVIEW_FRAMES = ['fill', 'phoneLandscape', 'phonePortrait', 'tablet'] as const
export type PreviewFrame = (typeof PREVIEW_FRAMES)[number]

const ASPECTS: Record<Exclude<PreviewFrame, 'fill'>, number> = {
  phoneLandscape: 19.5 / 9,
  phonePortrait: 9 / 19.5,
  tablet: 4 / 3,
}

export function isPreviewFrame(value: unknown): value is PreviewFrame {
  return typeof value === 'string' && (PREVIEW_FRAMES as readonly string[]).includes(value)
}

export function storedPreviewFrame(): PreviewFrame {
  const value = readText(STORAGE_KEYS.previewFrame)
  return isPreviewFrame(value) ? value : 'fill'
}

export function storePreviewFrame(frame: PreviewFrame): void {
  writeText(STORAGE_KEYS.previewFrame, frame)
}

// The largest box of the frame's aspect ratio inside the area.
export function frameBox(frame: PreviewFrame, area: { width: number; height: number }): { width: number; height: number } {
  if (frame === 'fill') return { width: area.width, height: area.height }
  const aspect = ASPECTS[frame]
  const width = Math.min(area.width, area.height * aspect)
  return { width, height: width / aspect }
}
