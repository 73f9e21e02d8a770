import { describe, expect, it } from 'vitest'
import { frameBox, type PreviewFrame } from '../../src/editor/previewFrame'
import {
  cellAt,
  dragTarget,
  grownGrid,
  NO_GROWTH,
  outlineLabel,
  resizeMinimum,
  stepEdgeGrowth,
  tileBox,
  type DragKind,
  type EdgeGrowth,
} from '../../src/editor/gridDrag'

// 12 × 9 cells of 20 × 10 pixels.
const cells = { cellW: 20, cellH: 10, rows: 9, cols: 12 }
const origin = { x: 3, y: 3, w: 3, h: 3 }
const move: DragKind = { type: 'move' }
const resize = (handle: 'n' | 's' | 'e' | 'w' | 'ne' | 'nw' | 'se' | 'sw'): DragKind => ({ type: 'resize', handle })

describe('dragTarget', () => {
  it.each<[string, DragKind, number, number, [number, number, number, number]]>([
    ['a move rounds the offset to whole cells', move, 29, -14, [4, 2, 3, 3]],
    ['a move stops at the left and top edges', move, -500, -500, [0, 0, 3, 3]],
    ['a move stops at the right and bottom edges', move, 500, 500, [9, 6, 3, 3]],
    ['east widens', resize('e'), 40, 0, [3, 3, 5, 3]],
    ['east stops at the edge', resize('e'), 500, 0, [3, 3, 9, 3]],
    ['east never goes below the minimum', resize('e'), -500, 0, [3, 3, 1, 3]],
    ['south deepens', resize('s'), 0, 20, [3, 3, 3, 5]],
    ['west moves the left edge and keeps the right one', resize('w'), -40, 0, [1, 3, 5, 3]],
    ['west stops at the grid edge', resize('w'), -500, 0, [0, 3, 6, 3]],
    ['west stops at the minimum width', resize('w'), 500, 0, [5, 3, 1, 3]],
    ['north moves the top edge', resize('n'), 0, -10, [3, 2, 3, 4]],
    ['a corner changes both sides', resize('se'), 20, 10, [3, 3, 4, 4]],
    ['the opposite corner too', resize('nw'), -20, -10, [2, 2, 4, 4]],
  ])('%s', (_name, kind, dx, dy, [x, y, w, h]) => {
    expect(dragTarget(kind, origin, { w: 1, h: 1 }, dx, dy, cells)).toEqual({ x, y, w, h })
  })

  it('uses the smaller of the kind minimum and the current size', () => {
    expect(resizeMinimum({ w: 3, h: 1 }, { w: 2, h: 2 })).toEqual({ w: 2, h: 1 })
    expect(dragTarget(resize('e'), { x: 0, y: 0, w: 3, h: 1 }, { w: 3, h: 1 }, -40, 0, cells)).toEqual({ x: 0, y: 0, w: 3, h: 1 })
  })
})

describe('growing past an edge', () => {
  it.each<[string, EdgeGrowth, boolean, number, number, EdgeGrowth]>([
    ['away from the edge nothing is added', NO_GROWTH, false, 12, 39, NO_GROWTH],
    ['near the edge a strip of 3 is added', NO_GROWTH, true, 12, 39, { spare: 3, latched: true, atLimit: false }],
    ['staying near adds no second strip', { spare: 3, latched: true, atLimit: false }, true, 12, 39, { spare: 3, latched: true, atLimit: false }],
    ['leaving the edge keeps the strip', { spare: 3, latched: true, atLimit: false }, false, 12, 39, { spare: 3, latched: false, atLimit: false }],
    ['coming back adds another', { spare: 3, latched: false, atLimit: false }, true, 12, 39, { spare: 6, latched: true, atLimit: false }],
    ['a strip never passes the limit', NO_GROWTH, true, 37, 39, { spare: 2, latched: true, atLimit: false }],
    ['at the limit the banner shows', { spare: 3, latched: false, atLimit: false }, true, 36, 39, { spare: 3, latched: false, atLimit: true }],
  ])('%s', (_name, state, near, base, limit, expected) => {
    expect(stepEdgeGrowth(state, near, base, limit)).toEqual(expected)
  })

  it.each<[string, [number, number, number, number], [number, number] | null]>([
    ['no growth inside the grid', [0, 0, 3, 3], null],
    ['whole standard cells past the right edge', [10, 0, 3, 3], [9, 15]],
    ['and past the bottom', [0, 8, 3, 2], [12, 12]],
  ])('%s', (_name, [x, y, w, h], expected) => {
    const grown = grownGrid({ x, y, w, h }, 9, 12)
    expect(grown && [grown.rows, grown.cols]).toEqual(expected)
  })
})

describe('canvas drawing', () => {
  it('insets tiles by 3 px on each side, never to a negative size', () => {
    expect(tileBox({ x: 1, y: 2, w: 3, h: 1 }, cells)).toEqual({ left: 23, top: 23, width: 54, height: 4 })
    expect(tileBox({ x: 0, y: 0, w: 1, h: 1 }, { ...cells, cellH: 4 }).height).toBe(0)
  })

  it('finds the cell under a point', () => {
    expect(cellAt(45, 19, cells)).toEqual({ x: 2, y: 1 })
  })

  it.each<[string, DragKind, string | null, string]>([
    ['a move shows the 1-based column and row', move, null, '5,3'],
    ['a resize shows the size', resize('e'), null, '4×2'],
    ['with the growth appended', resize('e'), 'grows to 5 × 3', '4×2 · grows to 5 × 3'],
  ])('the outline label: %s', (_name, kind, growth, expected) => {
    expect(outlineLabel(kind, { x: 4, y: 2, w: 4, h: 2 }, growth)).toBe(expected)
  })
})

describe('preview frames', () => {
  it.each<[PreviewFrame, { width: number; height: number }, { width: number; height: number }]>([
    ['fill', { width: 800, height: 500 }, { width: 800, height: 500 }],
    ['tablet', { width: 800, height: 500 }, { width: 2000 / 3, height: 500 }],
    ['tablet', { width: 400, height: 500 }, { width: 400, height: 300 }],
    ['phoneLandscape', { width: 1950, height: 2000 }, { width: 1950, height: 900 }],
    ['phonePortrait', { width: 1000, height: 390 }, { width: 180, height: 390 }],
  ])('%s in %o', (frame, area, expected) => {
    const box = frameBox(frame, area)
    expect(box.width).toBeCloseTo(expected.width)
    expect(box.height).toBeCloseTo(expected.height)
  })
})
