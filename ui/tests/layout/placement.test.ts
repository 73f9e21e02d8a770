import { describe, expect, it } from 'vitest'
import { firstFreeSpot, gridCovering, growFromCell, type Rect } from '../../src/layout/geometry'
import { clampPlacement, fitPage, pushAway, tidyUp, type IdRect } from '../../src/layout/placement'

type Cells = [number, number, number, number]

const r = ([x, y, w, h]: Cells): Rect => ({ x, y, w, h })
// Rectangles named a, b, c … in order.
const page = (...cells: Cells[]): IdRect[] => cells.map((c, i) => ({ id: String.fromCharCode(97 + i), ...r(c) }))
const cellsOf = (rects: readonly Rect[]) => rects.map((x) => [x.x, x.y, x.w, x.h])

describe('firstFreeSpot', () => {
  it.each<[string, Cells[], [number, number], { x: number; y: number } | null]>([
    ['an empty grid starts at the top left', [], [3, 3], { x: 0, y: 0 }],
    ['the next free place in reading order', [[0, 0, 3, 3]], [3, 3], { x: 3, y: 0 }],
    ['the next row when a row is full', [[0, 0, 12, 3]], [3, 3], { x: 0, y: 3 }],
    ['a small gap between two buttons', [[0, 0, 3, 3], [4, 0, 3, 3]], [1, 1], { x: 3, y: 0 }],
    ['none on a full grid', [[0, 0, 12, 9]], [1, 1], null],
  ])('%s', (_name, placed, [w, h], expected) => {
    expect(firstFreeSpot({ w, h }, placed.map(r), 9, 12)).toEqual(expected)
  })
})

describe('growFromCell', () => {
  it.each<[string, [number, number], Cells[], Cells | null]>([
    ['a standard button on an empty grid', [0, 0], [], [0, 0, 3, 3]],
    ['nothing on a taken cell', [1, 1], [[0, 0, 3, 3]], null],
    ['nothing outside the grid', [12, 0], [], null],
    ['narrower next to a taken cell', [1, 0], [[3, 0, 3, 3]], [1, 0, 2, 3]],
    ['lower above a taken cell', [0, 0], [[0, 2, 3, 3]], [0, 0, 3, 2]],
    ['one column at the right edge', [11, 0], [], [11, 0, 1, 3]],
    ['one row at the bottom edge', [0, 8], [], [0, 8, 3, 1]],
  ])('%s', (_name, [x, y], placed, expected) => {
    expect(growFromCell({ x, y }, placed.map(r), 9, 12)).toEqual(expected && r(expected))
  })
})

describe('pushAway', () => {
  it.each<[string, Cells[], Cells, number, number, Cells[]]>([
    ['a button dropped on another swaps places with it', [[0, 0, 3, 3], [3, 0, 3, 3]], [3, 0, 3, 3], 9, 12,
      [[3, 0, 3, 3], [0, 0, 3, 3]]],
    ['a grown button pushes each one it covers to its nearest free spot',
      [[0, 0, 3, 3], [3, 0, 3, 3], [3, 3, 3, 3]], [0, 0, 6, 6], 9, 9,
      [[0, 0, 6, 6], [6, 0, 3, 3], [6, 3, 3, 3]]],
    ['with no room left the pushed one goes below everything', [[0, 0, 3, 3], [3, 0, 3, 3]], [0, 0, 6, 3], 3, 6,
      [[0, 0, 6, 3], [0, 3, 3, 3]]],
    ['buttons not in the way stay', [[0, 0, 3, 3], [9, 6, 3, 3]], [3, 0, 3, 3], 9, 12,
      [[3, 0, 3, 3], [9, 6, 3, 3]]],
  ])('%s', (_name, cells, target, rows, cols, expected) => {
    const result = pushAway(page(...cells), 'a', r(target), rows, cols)
    expect(cellsOf(result)).toEqual(expected)
  })

  it('never moves the dragged button and never resizes a pushed one', () => {
    const before = page([0, 0, 3, 3], [3, 0, 6, 3], [3, 3, 1, 2], [0, 3, 3, 3])
    const result = pushAway(before, 'a', r([3, 1, 3, 3]), 9, 12)
    expect(cellsOf([result[0]])).toEqual([[3, 1, 3, 3]])
    expect(result.map((x) => [x.w, x.h]).slice(1)).toEqual(before.map((x) => [x.w, x.h]).slice(1))
  })
})

describe('clampPlacement', () => {
  it.each<[string, Cells, [number, number], Cells]>([
    ['fractions are rounded', [1.4, 2.6, 2.5, 3.2], [1, 1], [1, 3, 3, 3]],
    ['too small becomes the minimum', [0, 0, 0, 0], [1, 1], [0, 0, 1, 1]],
    ['a slider is at least 3 wide', [0, 0, 1, 1], [3, 1], [0, 0, 3, 1]],
    ['off the left and top comes back in', [-4, -2, 3, 3], [1, 1], [0, 0, 3, 3]],
    ['wider than the column limit is cut to it', [5, 0, 60, 3], [1, 1], [0, 0, 39, 3]],
    ['past the row limit comes back inside it', [0, 14, 3, 3], [1, 1], [0, 12, 3, 3]],
  ])('%s', (_name, rect, [w, h], expected) => {
    expect(clampPlacement(r(rect), { w, h }, 9, 12)).toEqual(r(expected))
  })

  it('lets a grid already larger than the limits keep its size', () => {
    expect(clampPlacement(r([0, 16, 3, 3]), { w: 1, h: 1 }, 21, 45)).toEqual(r([0, 16, 3, 3]))
  })
})

describe('tidyUp', () => {
  it.each<[string, Cells[], number, Cells[]]>([
    ['a packed page stays as it is', [[0, 0, 3, 3], [3, 0, 3, 3]], 12, [[0, 0, 3, 3], [3, 0, 3, 3]]],
    ['a gap at the start closes', [[6, 0, 3, 3]], 12, [[0, 0, 3, 3]]],
    ['buttons sharing rows form a band read left to right', [[6, 0, 3, 3], [0, 1, 3, 3], [0, 5, 3, 3]], 9,
      [[3, 0, 3, 3], [0, 0, 3, 3], [6, 0, 3, 3]]],
    ['widths are clipped to the columns', [[0, 0, 9, 3]], 6, [[0, 0, 6, 3]]],
    ['heights stay and the page grows downwards', [[0, 0, 3, 6], [0, 7, 3, 3]], 3, [[0, 0, 3, 6], [0, 6, 3, 3]]],
  ])('%s', (_name, cells, cols, expected) => {
    expect(cellsOf(tidyUp(page(...cells), cols))).toEqual(expected)
  })
})

describe('fitPage', () => {
  it.each<[string, Cells[], number, number, Cells[] | null]>([
    ['buttons inside stay', [[0, 0, 3, 3]], 6, 6, [[0, 0, 3, 3]]],
    ['a button past the new edge comes in to the nearest free spot', [[0, 0, 3, 3], [9, 0, 3, 3]], 9, 9,
      [[0, 0, 3, 3], [6, 0, 3, 3]]],
    ['it may go to another row', [[0, 0, 3, 3], [3, 0, 3, 3], [6, 0, 3, 3]], 6, 6,
      [[0, 0, 3, 3], [3, 0, 3, 3], [0, 3, 3, 3]]],
    ['when no spot is left the page is tidied up instead', [[0, 0, 3, 3], [3, 3, 3, 3], [6, 0, 3, 6]], 6, 6,
      [[0, 0, 3, 3], [0, 3, 3, 3], [3, 0, 3, 6]]],
    ['a button wider than the new grid does not fit', [[0, 0, 12, 3]], 9, 9, null],
    ['a button taller than the new grid does not fit', [[0, 0, 3, 9]], 6, 12, null],
    ['a page that even tidied up overflows does not fit', [[0, 0, 3, 3], [3, 0, 3, 3], [6, 0, 3, 3]], 3, 6, null],
  ])('%s', (_name, cells, rows, cols, expected) => {
    const result = fitPage(page(...cells), rows, cols)
    expect(result && cellsOf(result)).toEqual(expected)
  })
})

describe('gridCovering', () => {
  it.each<[string, Cells[], number, number, [number, number]]>([
    ['the grid itself when everything is inside', [[0, 0, 3, 3]], 9, 12, [9, 12]],
    ['grown to whole standard cells around a button past the edge', [[11, 8, 3, 2]], 9, 12, [12, 15]],
  ])('%s', (_name, cells, rows, cols, [eRows, eCols]) => {
    expect(gridCovering(cells.map(r), rows, cols)).toEqual({ rows: eRows, cols: eCols })
  })
})
