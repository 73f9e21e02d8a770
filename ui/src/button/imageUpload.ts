import { coverSquare, fitLongerSide } from './tileFace'

// Uploaded pictures for a button: an icon (96 × 96 PNG covering the square
// on black) and a background (JPEG, longer side at most 360 px).

export const ICON_SIDE = 96
export const ICON_WARN_LENGTH = 28_057
export const BACKGROUND_SIDE = 360
export const BACKGROUND_QUALITY = 0.82
export const BACKGROUND_WARN_LENGTH = 80_000

export function isImageFile(file: File): boolean {
  return file.type.startsWith('image/')
}

function readAsDataUrl(file: File): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader()
    reader.onload = () => resolve(String(reader.result))
    reader.onerror = () => reject(reader.error ?? new Error('the file cannot be read'))
    reader.readAsDataURL(file)
  })
}

// The page may show data: images only, so the file is read into one first.
async function loadImage(file: File): Promise<HTMLImageElement> {
  const url = await readAsDataUrl(file)
  return new Promise((resolve, reject) => {
    const image = new Image()
    image.onload = () => resolve(image)
    image.onerror = () => reject(new Error('the file is not an image the page can show'))
    image.src = url
  })
}

function canvas(w: number, h: number): [HTMLCanvasElement, CanvasRenderingContext2D] {
  const c = document.createElement('canvas')
  c.width = w
  c.height = h
  const g = c.getContext('2d')
  if (!g) throw new Error('no canvas')
  return [c, g]
}

export async function iconFromFile(file: File): Promise<string> {
  const image = await loadImage(file)
  const [c, g] = canvas(ICON_SIDE, ICON_SIDE)
  g.fillStyle = '#000000'
  g.fillRect(0, 0, ICON_SIDE, ICON_SIDE)
  const r = coverSquare(image.naturalWidth, image.naturalHeight, ICON_SIDE)
  g.drawImage(image, r.x, r.y, r.w, r.h)
  return c.toDataURL('image/png')
}

export async function backgroundFromFile(file: File): Promise<string> {
  const image = await loadImage(file)
  const size = fitLongerSide(image.naturalWidth, image.naturalHeight, BACKGROUND_SIDE)
  const [c, g] = canvas(size.w, size.h)
  g.drawImage(image, 0, 0, size.w, size.h)
  return c.toDataURL('image/jpeg', BACKGROUND_QUALITY)
}

export interface PictureUpload {
  convert(file: File): Promise<string>
  // Above this length the layout grows large: the user is told.
  warnAt: number
  warnKey: string
  apply(dataUrl: string): void
  toast(kind: 'info' | 'error', key: string): void
}

// The file chosen in a picture input, converted and applied; anything that
// is not an image the page can read is refused with a toast.
export async function takePicture(input: HTMLInputElement, upload: PictureUpload): Promise<void> {
  const file = input.files?.[0]
  input.value = ''
  if (!file) return
  if (!isImageFile(file)) {
    upload.toast('error', 'image.pickPngJpg')
    return
  }
  let url: string
  try {
    url = await upload.convert(file)
  } catch {
    upload.toast('error', 'image.pickPngJpg')
    return
  }
  upload.apply(url)
  if (url.length > upload.warnAt) upload.toast('info', upload.warnKey)
}
