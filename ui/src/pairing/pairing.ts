import { encode } from 'uqr'
import { NO_ADDRESS } from '../stores/server'

// The pairing URI that a pad scans, and its QR drawing.

export interface PairingState {
  address: string
  runningPort: number | null
  pendingChanges: boolean
  bindError: unknown
}

export function buildPairingUri(address: string, runningPort: number): string {
  return `velmora://connect?v=1&host=${encodeURIComponent(address)}&wsPort=${runningPort}`
}

// Empty while there is nothing a pad could reach: no address, no listener,
// a listener about to be replaced, or one that failed to bind.
export function pairingUriOrEmpty(s: PairingState): string {
  if (s.address === NO_ADDRESS || s.address === '') return ''
  if (s.runningPort == null || s.pendingChanges || s.bindError) return ''
  return buildPairingUri(s.address, s.runningPort)
}

const QUIET_ZONE = 4

// The symbol at level M as an SVG document: a white box with a quiet zone of
// four modules and one path of unit squares for the dark modules.
export function qrSvgFromModules(modules: readonly (readonly boolean[])[]): string {
  const size = modules.length + 2 * QUIET_ZONE
  let path = ''
  modules.forEach((row, y) =>
    row.forEach((dark, x) => {
      if (dark) path += `M${x + QUIET_ZONE} ${y + QUIET_ZONE}h1v1h-1z`
    }),
  )
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${size} ${size}" role="img" aria-label="QR code">` +
    `<rect width="${size}" height="${size}" fill="#fff"/><path d="${path}" fill="#020617"/></svg>`
  )
}

export function renderQrSvg(text: string): string {
  try {
    if (text === '') throw new Error('QR payload is empty')
    return qrSvgFromModules(encode(Array.from(new TextEncoder().encode(text)), { ecc: 'M', border: 0 }).data)
  } catch (error) {
    console.error('Failed to create QR SVG: ' + (error instanceof Error ? error.message : String(error)))
    return ''
  }
}
