// The pure rules of the update flow: version order, progress, and the reason
// kept when the automatic path fails.

function parts(version: string): number[] {
  return version.split('.').map((part) => {
    const n = Number(part)
    return Number.isFinite(n) && part.trim() !== '' ? n : 0
  })
}

// Whether a is newer than b, part by part; missing parts count as 0.
export function isNewer(a: string, b: string): boolean {
  const pa = parts(a)
  const pb = parts(b)
  for (let i = 0; i < Math.max(pa.length, pb.length); i++) {
    const x = pa[i] ?? 0
    const y = pb[i] ?? 0
    if (x !== y) return x > y
  }
  return false
}

export function progressPercent(downloaded: number, total: number): number {
  if (total <= 0) return 0
  return Math.min(100, Math.round((downloaded / total) * 100))
}

const REASON_LIMIT = 160

export function fallbackReasonOf(error: unknown): string {
  let text: string
  if (error instanceof Error) text = error.message
  else if (error && typeof error === 'object' && 'message' in error) text = String((error as { message: unknown }).message)
  else text = String(error)
  return text.replace(/\s+/g, ' ').slice(0, REASON_LIMIT)
}

// The version a fallback manifest names, without one leading "v"; empty when none.
export function manifestVersion(manifest: unknown): string {
  const version = manifest && typeof manifest === 'object' ? (manifest as { version?: unknown }).version : undefined
  if (typeof version !== 'string') return ''
  return version.startsWith('v') ? version.slice(1) : version
}
