// Grid geometry in small cells. Three small cells make one standard
// (large) cell, and every grid dimension is a multiple of three.

export interface Rect {
  x: number
  y: number
  w: number
  h: number
}

export interface Size {
  w: number
  h: number
}

export interface Point {
  x: number
  y: number
}

export const GRID_UNIT = 3
export const MIN_GRID = 3
// How far the editor lets a grid grow; a stored grid already larger keeps its size.
export const MAX_ROWS = 15
export const MAX_COLS = 39

export function rowLimit(rows: number): number {
  return Math.max(rows, MAX_ROWS)
}

export function colLimit(cols: number): number {
  return Math.max(cols, MAX_COLS)
}

// Sliders and counters need room for their track or value.
export function minSizeOf(kind: unknown): Size {
  return kind === 'slider' || kind === 'counter' ? { w: 3, h: 1 } : { w: 1, h: 1 }
}

export function clamp(value: number, low: number, high: number): number {
  return Math.min(Math.max(value, low), high)
}

// Touching edges do not overlap.
export function overlaps(a: Rect, b: Rect): boolean {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h
}

export function lowestBottom(rects: readonly Rect[]): number {
  return rects.reduce((bottom, r) => Math.max(bottom, r.y + r.h), 0)
}

export function rightmostEdge(rects: readonly Rect[]): number {
  return rects.reduce((right, r) => Math.max(right, r.x + r.w), 0)
}

export function insideGrid(r: Rect, rows: number, cols: number): boolean {
  return r.x >= 0 && r.y >= 0 && r.x + r.w <= cols && r.y + r.h <= rows
}

export function sameRect(a: Rect, b: Rect): boolean {
  return a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h
}

export function rectOf(r: Rect): Rect {
  return { x: r.x, y: r.y, w: r.w, h: r.h }
}

function isFree(candidate: Rect, placed: readonly Rect[]): boolean {
  return !placed.some((r) => overlaps(candidate, r))
}

// The spot closest to (x, y) where a w × h rectangle fits inside rows × cols
// without touching the placed rectangles, searched ring by ring; below
// everything when no ring has room.
export function nearestFreeSpot(size: Size, near: Point, placed: readonly Rect[], rows: number, cols: number): Point {
  const maxRing = rows + cols + 4
  for (let t = 0; t <= maxRing; t++) {
    for (let dy = -t; dy <= t; dy++) {
      const dxs = Math.abs(dy) === t ? range(-t, t) : t === 0 ? [0] : [-t, t]
      for (const dx of dxs) {
        const candidate = { x: near.x + dx, y: near.y + dy, w: size.w, h: size.h }
        if (insideGrid(candidate, rows, cols) && isFree(candidate, placed)) return { x: candidate.x, y: candidate.y }
      }
    }
  }
  return { x: 0, y: lowestBottom(placed) }
}

// Reading order: rows top to bottom, columns left to right; null when the
// grid has no room.
export function firstFreeSpot(size: Size, placed: readonly Rect[], rows: number, cols: number): Point | null {
  for (let y = 0; y + size.h <= rows; y++) {
    for (let x = 0; x + size.w <= cols; x++) {
      if (isFree({ x, y, w: size.w, h: size.h }, placed)) return { x, y }
    }
  }
  return null
}

// The same scan with no floor: there is always room below everything.
export function firstFreeSpotScanningDown(size: Size, placed: readonly Rect[], cols: number): Point {
  const bottom = lowestBottom(placed)
  return firstFreeSpot(size, placed, bottom + size.h, cols) ?? { x: 0, y: bottom }
}

// A button started on a free cell, widened to the right up to three cells
// while the room is free, then deepened the same way; null on a taken cell.
export function growFromCell(cell: Point, placed: readonly Rect[], rows: number, cols: number): Rect | null {
  const rect = { x: cell.x, y: cell.y, w: 1, h: 1 }
  if (!insideGrid(rect, rows, cols) || !isFree(rect, placed)) return null
  const roomFor = (r: Rect) => insideGrid(r, rows, cols) && isFree(r, placed)
  while (rect.w < GRID_UNIT && roomFor({ ...rect, w: rect.w + 1 })) rect.w++
  while (rect.h < GRID_UNIT && roomFor({ ...rect, h: rect.h + 1 })) rect.h++
  return rect
}

function range(from: number, to: number): number[] {
  const out: number[] = []
  for (let i = from; i <= to; i++) out.push(i)
  return out
}

export function roundUpToMultiple(value: number, step: number): number {
  return Math.ceil(value / step) * step
}

// The grid size that holds the rectangles: at least rows × cols, rounded up
// to whole standard cells.
export function gridCovering(rects: readonly Rect[], rows: number, cols: number): { rows: number; cols: number } {
  return {
    rows: roundUpToMultiple(Math.max(rows, lowestBottom(rects)), GRID_UNIT),
    cols: roundUpToMultiple(Math.max(cols, rightmostEdge(rects)), GRID_UNIT),
  }
}
