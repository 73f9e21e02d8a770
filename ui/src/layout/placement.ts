import {
  clamp,
  colLimit,
  firstFreeSpotScanningDown,
  insideGrid,
  nearestFreeSpot,
  overlaps,
  rectOf,
  rowLimit,
  sameRect,
  type Rect,
  type Size,
} from './geometry'

// Moving, resizing and packing the buttons of one page. Every function here
// takes and returns plain rectangles with the button's id; the page itself
// is never touched.

export interface IdRect extends Rect {
  id: string
}

function withId(id: string, r: Rect): IdRect {
  return { id, x: r.x, y: r.y, w: r.w, h: r.h }
}

// The moved button takes its new place and keeps it; every button it lands
// on moves to the nearest free spot of its own size, and so on down the
// chain. A pushed button is fixed once moved, and sizes never change.
export function pushAway(rects: readonly IdRect[], movedId: string, target: Rect, rows: number, cols: number): IdRect[] {
  const out = rects.map((r) => (r.id === movedId ? withId(r.id, target) : withId(r.id, r)))
  const moved = out.find((r) => r.id === movedId)
  if (!moved) return out
  const fixed = new Set([movedId])
  const queue = out.filter((r) => !fixed.has(r.id) && overlaps(r, moved))
  while (queue.length > 0) {
    const pushed = queue.shift()!
    if (fixed.has(pushed.id)) continue
    fixed.add(pushed.id)
    const others = out.filter((r) => r !== pushed)
    Object.assign(pushed, nearestFreeSpot(pushed, pushed, others, rows, cols))
    for (const r of out) if (!fixed.has(r.id) && overlaps(r, pushed) && !queue.includes(r)) queue.push(r)
  }
  return out
}

// A requested rectangle made whole, at least the kind's minimum size and
// inside the grid limits.
export function clampPlacement(rect: Rect, min: Size, rows: number, cols: number): Rect {
  const maxW = colLimit(cols)
  const maxH = rowLimit(rows)
  const w = Math.min(Math.max(min.w, Math.round(rect.w)), maxW)
  const h = Math.min(Math.max(min.h, Math.round(rect.h)), maxH)
  return { x: clamp(Math.round(rect.x), 0, maxW - w), y: clamp(Math.round(rect.y), 0, maxH - h), w, h }
}

// Bands of buttons that share rows, read top to bottom, each band left to
// right: the order in which tidying up places them.
function tidyOrder(rects: readonly IdRect[]): IdRect[] {
  const remaining = [...rects].sort((a, b) => a.y - b.y || a.x - b.x)
  const order: IdRect[] = []
  while (remaining.length > 0) {
    const first = remaining[0]
    let end = 1
    while (end < remaining.length && remaining[end].y < first.y + first.h) end++
    order.push(...remaining.splice(0, end).sort((a, b) => a.x - b.x || a.y - b.y))
  }
  return order
}

// Packs the buttons from the top left into `cols` columns, keeping their
// heights; the page may grow downwards. The result is in the input's order.
export function tidyUp(rects: readonly IdRect[], cols: number): IdRect[] {
  const clipped = rects.map((r) => withId(r.id, { ...r, w: Math.min(r.w, cols) }))
  const placed: IdRect[] = []
  for (const r of tidyOrder(clipped)) {
    Object.assign(r, firstFreeSpotScanningDown(r, placed, cols))
    placed.push(r)
  }
  return clipped
}

export function anyChanged(before: readonly IdRect[], after: readonly IdRect[]): boolean {
  return after.some((r, i) => !sameRect(r, before[i]))
}

// The page's buttons fitted into rows × cols, or null when they cannot be.
// Buttons inside stay; those sticking out come in to the nearest free spot;
// when that fails the whole page is tidied up into the new width.
export function fitPage(rects: readonly IdRect[], rows: number, cols: number): IdRect[] | null {
  if (rects.some((r) => r.w > cols || r.h > rows)) return null
  const kept: IdRect[] = rects.filter((r) => insideGrid(r, rows, cols)).map((r) => withId(r.id, r))
  const byId = new Map(kept.map((r) => [r.id, r]))
  for (const r of rects) {
    if (byId.has(r.id)) continue
    const clamped = { ...rectOf(r), x: clamp(r.x, 0, cols - r.w), y: clamp(r.y, 0, rows - r.h) }
    const moved = withId(r.id, { ...clamped, ...nearestFreeSpot(clamped, clamped, kept, rows, cols) })
    if (!insideGrid(moved, rows, cols) || kept.some((k) => overlaps(k, moved))) return tidiedInto(rects, rows, cols)
    kept.push(moved)
    byId.set(r.id, moved)
  }
  return rects.map((r) => byId.get(r.id)!)
}

function tidiedInto(rects: readonly IdRect[], rows: number, cols: number): IdRect[] | null {
  const tidied = tidyUp(rects, cols)
  return tidied.every((r) => insideGrid(r, rows, cols)) ? tidied : null
}
