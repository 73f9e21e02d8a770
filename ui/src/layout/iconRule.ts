// What may stand in an icon field: an icon id ("set:name") or an uploaded
// image as a base64 data URL. Anything that could make the page or a pad
// fetch or run something becomes the plain button icon.

export const FALLBACK_ICON = 'mdi:button'

const IMAGE_DATA_URL = /^data:image\/(png|jpeg|webp);base64,[A-Za-z0-9+/=]+$/

export function isImageDataUrl(value: unknown): boolean {
  return typeof value === 'string' && IMAGE_DATA_URL.test(value)
}

export function sanitizeIcon(value: unknown): string {
  if (typeof value !== 'string') return FALLBACK_ICON
  const text = value.trim()
  if (isImageDataUrl(text)) return text
  if (/^data:/i.test(text) || text.includes('://') || /^javascript:/i.test(text)) return FALLBACK_ICON
  return text
}

// An icon typed into a field: nothing when blank, else what the icon rule lets stand.
export function typedIcon(value: string): string | undefined {
  return value.trim() === '' ? undefined : sanitizeIcon(value)
}
