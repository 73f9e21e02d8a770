// Grid geometry in small cells.

export interface Rect {
  x: number
  y: number
  w: number
  h: number
}

// Touching edges do not overlap.
export function overlaps(a: Rect, b: Rect): boolean {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h
}

export function lowestBottom(rects: readonly Rect[]): number {
  return rects.reduce((bottom, r) => Math.max(bottom, r.y + r.h), 0)
}

// The spot closest to (x, y) where a w × h rectangle fits inside rows × cols
// without touching the placed rectangles, searched ring by ring; below
// everything when no ring has room.
export function nearestFreeSpot(
  size: { w: number; h: number },
  near: { x: number; y: number },
  placed: readonly Rect[],
  rows: number,
  cols: number,
): { x: number; y: number } {
  const fits = (x: number, y: number) =>
    x >= 0 && y >= 0 && x + size.w <= cols && y + size.h <= rows &&
    !placed.some((r) => overlaps({ x, y, w: size.w, h: size.h }, r))
  const maxRing = rows + cols + 4
  for (let t = 0; t <= maxRing; t++) {
    for (let dy = -t; dy <= t; dy++) {
      const dxs = Math.abs(dy) === t ? range(-t, t) : t === 0 ? [0] : [-t, t]
      for (const dx of dxs) {
        if (fits(near.x + dx, near.y + dy)) return { x: near.x + dx, y: near.y + dy }
      }
    }
  }
  return { x: 0, y: lowestBottom(placed) }
}

function range(from: number, to: number): number[] {
  const out: number[] = []
  for (let i = from; i <= to; i++) out.push(i)
  return out
}

export function roundUpToMultiple(value: number, step: number): number {
  return Math.ceil(value / step) * step
}
