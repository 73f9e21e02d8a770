import { clamp, GRID_UNIT, gridCovering, type Point, type Rect, type Size } from '../layout/geometry'

// The arithmetic of the grid canvas: where tiles are drawn, and what a
// pointer drag turns a button's rectangle into. Pixels in, cells out.

export type Handle = 'n' | 's' | 'e' | 'w' | 'ne' | 'nw' | 'se' | 'sw'
export const HANDLES: readonly Handle[] = ['n', 's', 'e', 'w', 'ne', 'nw', 'se', 'sw']

export type DragKind = { type: 'move' } | { type: 'resize'; handle: Handle }

export interface Cells {
  cellW: number
  cellH: number
  rows: number
  cols: number
}

// The gap between two tiles is twice this.
const TILE_INSET = 3

export function tileBox(r: Rect, cells: Cells): { left: number; top: number; width: number; height: number } {
  return {
    left: r.x * cells.cellW + TILE_INSET,
    top: r.y * cells.cellH + TILE_INSET,
    width: Math.max(0, r.w * cells.cellW - 2 * TILE_INSET),
    height: Math.max(0, r.h * cells.cellH - 2 * TILE_INSET),
  }
}

export function cellAt(px: number, py: number, cells: Cells): Point {
  return { x: Math.floor(px / cells.cellW), y: Math.floor(py / cells.cellH) }
}

// A resize never forces a button that is already smaller than its kind's
// minimum to grow.
export function resizeMinimum(kindMin: Size, current: Size): Size {
  return { w: Math.min(kindMin.w, current.w), h: Math.min(kindMin.h, current.h) }
}

// Moving one edge by `delta` cells, keeping the opposite edge where it is.
function movedNearEdge(start: number, size: number, delta: number, min: number): { start: number; size: number } {
  const next = clamp(start + delta, 0, start + size - min)
  return { start: next, size: size - (next - start) }
}

export function dragTarget(kind: DragKind, origin: Rect, min: Size, dxPx: number, dyPx: number, cells: Cells): Rect {
  const dx = Math.round(dxPx / cells.cellW)
  const dy = Math.round(dyPx / cells.cellH)
  if (kind.type === 'move') {
    return {
      ...origin,
      x: clamp(origin.x + dx, 0, cells.cols - origin.w),
      y: clamp(origin.y + dy, 0, cells.rows - origin.h),
    }
  }
  const r = { ...origin }
  const h = kind.handle
  if (h.includes('e')) r.w = clamp(origin.w + dx, min.w, cells.cols - origin.x)
  if (h.includes('s')) r.h = clamp(origin.h + dy, min.h, cells.rows - origin.y)
  if (h.includes('w')) ({ start: r.x, size: r.w } = movedNearEdge(origin.x, origin.w, dx, min.w))
  if (h.includes('n')) ({ start: r.y, size: r.h } = movedNearEdge(origin.y, origin.h, dy, min.h))
  return r
}

// Which edges a drag may grow the grid past: a move both, a resize only
// the edges it pulls.
export function growableEdges(kind: DragKind): { right: boolean; bottom: boolean } {
  if (kind.type === 'move') return { right: true, bottom: true }
  return { right: kind.handle.includes('e'), bottom: kind.handle.includes('s') }
}

export function nearFarEdge(pointer: number, edge: number, cell: number): boolean {
  return edge - pointer <= Math.max(10, cell / 2)
}

// Spare cells shown past one edge during a drag. Coming near the edge adds a
// strip of one standard cell, up to the limit; the pointer must leave the
// edge before the next strip.
export interface EdgeGrowth {
  spare: number
  latched: boolean
  atLimit: boolean
}

export const NO_GROWTH: EdgeGrowth = { spare: 0, latched: false, atLimit: false }

export function stepEdgeGrowth(state: EdgeGrowth, near: boolean, base: number, limit: number): EdgeGrowth {
  if (!near) return { spare: state.spare, latched: false, atLimit: false }
  if (base + state.spare >= limit) return { ...state, atLimit: true }
  if (state.latched) return state
  return { spare: Math.min(state.spare + GRID_UNIT, limit - base), latched: true, atLimit: false }
}

// The grid that a target rectangle needs, when bigger than the current one.
export function grownGrid(target: Rect, rows: number, cols: number): { rows: number; cols: number } | null {
  const size = gridCovering([target], rows, cols)
  return size.rows > rows || size.cols > cols ? size : null
}

export function outlineLabel(kind: DragKind, target: Rect, growth: string | null): string {
  const base = kind.type === 'move' ? `${target.x + 1},${target.y + 1}` : `${target.w}×${target.h}`
  return growth ? `${base} · ${growth}` : base
}
