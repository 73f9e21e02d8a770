import { describe, expect, it } from 'vitest'
import { defaultLayout } from '../../src/layout/defaultLayout'
import type { EditEnv } from '../../src/layout/editEnv'
import * as grid from '../../src/layout/gridEdits'
import { newButtonColour } from '../../src/layout/newButton'
import { normalizeLayout } from '../../src/layout/normalize'
import type { Layout, LayoutButton } from '../../src/layout/types'
import { TEXTS } from './texts'

const env: EditEnv = { texts: TEXTS, now: 1_700_000_000_000 }

type Cells = [number, number, number, number]

// One board in small cells; each page a list of [x, y, w, h] named b0, b1 …
// (with an optional kind).
function board(rows: number, cols: number, ...pages: Array<Array<Cells | [...Cells, string]>>): Layout {
  return normalizeLayout(
    {
      boards: [{
        id: 'main', gridUnit: 3, rows, cols,
        pages: pages.map((cells, p) => ({
          id: `p${p}`,
          buttons: cells.map(([x, y, w, h, kind], i) => ({ id: `b${p}${i}`, x, y, w, h, ...(kind ? { buttonKind: kind } : {}) })),
        })),
      }],
    },
    TEXTS,
  )
}

const cells = (layout: Layout, page = 0) => layout.pages[page].buttons.map((b) => [b.id, b.x, b.y, b.w, b.h])
const snapshot = (layout: Layout) => JSON.stringify(layout)

describe('adding buttons', () => {
  it('puts a standard new button at the first free spot, in the least used palette colour', () => {
    const layout = defaultLayout(TEXTS)
    const placed = grid.addButton(layout, 0, env)
    expect(placed).toEqual({ id: `btn_${env.now}`, pageIndex: 0 })
    expect(layout.pages[0].buttons.at(-1)).toEqual({
      id: `btn_${env.now}`, label: 'Button 10', icon: 'mdi:button', backgroundColor: '#ea580c',
      buttonKind: 'action', actionType: 'shortcut', shortcutValue: 'Ctrl+F1', x: 3, y: 6, w: 3, h: 3,
    })
  })

  it('opens a new page when the current one is full', () => {
    const layout = board(3, 3, [[0, 0, 3, 3]])
    expect(grid.addButton(layout, 0, env)).toEqual({ id: `btn_${env.now}`, pageIndex: 1 })
    expect(layout.pages.map((p) => [p.name, p.buttons.length])).toEqual([['Page 1', 1], ['Page 2', 1]])
    expect(layout.pages[1].buttons[0]).toMatchObject({ label: 'Button 1', x: 0, y: 0, w: 3, h: 3 })
  })

  it('gives buttons added within the same millisecond different ids', () => {
    const layout = board(9, 12, [])
    const ids = [grid.addButton(layout, 0, env).id, grid.addButton(layout, 0, env).id]
    expect(new Set(ids).size).toBe(2)
  })

  it('adds on a double-clicked cell only what is free around it', () => {
    const layout = board(9, 12, [[3, 0, 3, 3]])
    expect(grid.addButtonAt(layout, 0, { x: 4, y: 1 }, env)).toBeNull()
    expect(layout.pages[0].buttons).toHaveLength(1)
    const id = grid.addButtonAt(layout, 0, { x: 1, y: 0 }, env)
    expect(cells(layout).at(-1)).toEqual([id, 1, 0, 2, 3])
  })

  it('pastes a deep copy under a new id with a marked label, clipped to the grid', () => {
    const layout = board(9, 12, [[0, 0, 3, 3]])
    const source: LayoutButton = { id: 'src', label: 'Mute', x: 0, y: 0, w: 15, h: 3, toggleConfig: { onLabel: 'On' } }
    const placed = grid.pasteButton(layout, 0, source, env)
    const copy = layout.pages[0].buttons.find((b) => b.id === placed.id)!
    expect(copy).toMatchObject({ label: 'Mute (copy)', x: 0, y: 3, w: 12, h: 3 })
    ;(copy.toggleConfig as { onLabel: string }).onLabel = 'changed'
    expect(source.toggleConfig).toEqual({ onLabel: 'On' })
    const unlabelled = grid.pasteButton(layout, 0, { id: 'x', x: 0, y: 0, w: 1, h: 1 }, env)
    expect(layout.pages[0].buttons.find((b) => b.id === unlabelled.id)?.label).toBeUndefined()
  })
})

describe('newButtonColour', () => {
  it.each<[string, string[], string]>([
    ['the first palette colour on an empty board', [], '#4f46e5'],
    ['the least used, compared trimmed and in lower case', [' #4F46E5 ', '#059669'], '#ea580c'],
    ['the earliest on a tie', ['#4f46e5', '#059669', '#ea580c', '#db2777', '#0891b2', '#ca8a04', '#7c3aed', '#dc2626',
      '#0d9488', '#2563eb', '#65a30d', '#475569', '#059669'], '#4f46e5'],
  ])('%s', (_name, colours, expected) => {
    const buttons = colours.map((c, i) => ({ id: `${i}`, backgroundColor: c, x: 0, y: 0, w: 1, h: 1 }))
    expect(newButtonColour([{ id: 'p', name: 'P', buttons }])).toBe(expected)
  })
})

describe('placeButton', () => {
  it('moves a button and pushes the one it lands on', () => {
    const layout = board(9, 12, [[0, 0, 3, 3], [3, 0, 3, 3]])
    expect(grid.placeButton(layout, 0, 'b00', { x: 3, y: 0, w: 3, h: 3 })).toBe(true)
    expect(cells(layout)).toEqual([['b00', 3, 0, 3, 3], ['b01', 0, 0, 3, 3]])
  })

  it('keeps a slider at least 3 wide', () => {
    const layout = board(9, 12, [[0, 0, 3, 1, 'slider']])
    grid.placeButton(layout, 0, 'b00', { x: 0, y: 0, w: 2, h: 1 })
    expect(cells(layout)).toEqual([['b00', 0, 0, 3, 1]])
  })

  it('grows the grid in whole standard cells to hold the new place', () => {
    const layout = board(9, 12, [[0, 0, 3, 3]])
    grid.placeButton(layout, 0, 'b00', { x: 11, y: 0, w: 3, h: 3 })
    expect([layout.rows, layout.cols]).toEqual([9, 15])
  })

  it('changes nothing when a push would leave the grid at its row limit', () => {
    const layout = board(15, 3, [[0, 0, 3, 3], [0, 3, 3, 3], [0, 6, 3, 3], [0, 9, 3, 3], [0, 12, 3, 3]])
    const before = snapshot(layout)
    expect(grid.placeButton(layout, 0, 'b00', { x: 0, y: 0, w: 3, h: 6 })).toBe(false)
    expect(snapshot(layout)).toBe(before)
  })

  it('answers false for an unknown button or an unchanged place', () => {
    const layout = board(9, 12, [[0, 0, 3, 3]])
    expect(grid.placeButton(layout, 0, 'nobody', { x: 3, y: 0, w: 3, h: 3 })).toBe(false)
    expect(grid.placeButton(layout, 0, 'b00', { x: 0, y: 0, w: 3, h: 3 })).toBe(false)
  })
})

describe('commitRects', () => {
  it.each<[string, Array<[string, ...Cells]>, number, number, boolean, [number, number]]>([
    ['nothing when no rectangle changed', [['b00', 0, 0, 3, 3]], 9, 12, false, [9, 12]],
    ['updates a changed one', [['b00', 3, 0, 3, 3]], 9, 12, true, [9, 12]],
    ['grows the grid to the size asked for', [['b00', 0, 0, 3, 3]], 12, 15, true, [12, 15]],
    ['grows the grid to cover a rectangle past its edge', [['b00', 0, 8, 3, 3]], 9, 12, true, [12, 12]],
    ['refuses a rectangle past the row limit', [['b00', 0, 14, 3, 3]], 9, 12, false, [9, 12]],
    ['refuses a size past the column limit', [['b00', 0, 0, 3, 3]], 9, 42, false, [9, 12]],
  ])('%s', (_name, rects, rows, cols, changed, size) => {
    const layout = board(9, 12, [[0, 0, 3, 3]])
    const input = rects.map(([id, x, y, w, h]) => ({ id, x, y, w, h }))
    expect(grid.commitRects(layout, 0, input, rows, cols)).toBe(changed)
    expect([layout.rows, layout.cols]).toEqual(size)
  })
})

describe('arrangePage', () => {
  it('answers false on a packed page and true when it moved buttons', () => {
    const packed = board(9, 12, [[0, 0, 3, 3], [3, 0, 3, 3]])
    expect(grid.arrangePage(packed, 0)).toBe(false)
    const loose = board(9, 12, [[6, 3, 3, 3], [0, 6, 3, 3]])
    expect(grid.arrangePage(loose, 0)).toBe(true)
    expect(cells(loose)).toEqual([['b00', 0, 0, 3, 3], ['b01', 3, 0, 3, 3]])
  })
})

describe('resizeGrid', () => {
  it('fits every page of the board into the new size', () => {
    const layout = board(9, 12, [[9, 0, 3, 3]], [[9, 6, 3, 3], [0, 0, 3, 3]])
    expect(grid.canResizeGrid(layout, 9, 9)).toBe(true)
    expect(grid.resizeGrid(layout, 9, 9)).toBe(true)
    expect([layout.rows, layout.cols]).toEqual([9, 9])
    expect(cells(layout, 0)).toEqual([['b00', 6, 0, 3, 3]])
    expect(cells(layout, 1)).toEqual([['b10', 6, 6, 3, 3], ['b11', 0, 0, 3, 3]])
  })

  it.each<[string, number, number]>([
    ['a button would no longer fit', 9, 9],
    ['below the minimum', 0, 12],
    ['past the row limit', 18, 12],
  ])('changes nothing when %s', (_name, rows, cols) => {
    const layout = board(9, 12, [[0, 0, 3, 3]], [[0, 0, 12, 3]])
    const before = snapshot(layout)
    expect(grid.canResizeGrid(layout, rows, cols)).toBe(false)
    expect(grid.resizeGrid(layout, rows, cols)).toBe(false)
    expect(snapshot(layout)).toBe(before)
  })
})

describe('moveButtonToPage', () => {
  it('takes the first free spot of the other page', () => {
    const layout = board(9, 12, [[6, 6, 3, 3]], [[0, 0, 3, 3]])
    expect(grid.moveButtonToPage(layout, 0, 'b00', 1)).toBe(true)
    expect(cells(layout, 0)).toEqual([])
    expect(cells(layout, 1)).toEqual([['b10', 0, 0, 3, 3], ['b00', 3, 0, 3, 3]])
  })

  it('goes below a full page and grows the rows', () => {
    const layout = board(9, 3, [[0, 0, 3, 3]], [[0, 0, 3, 9]])
    expect(grid.moveButtonToPage(layout, 0, 'b00', 1)).toBe(true)
    expect(cells(layout, 1).at(-1)).toEqual(['b00', 0, 9, 3, 3])
    expect(layout.rows).toBe(12)
  })

  it('changes nothing on a full page at the row limit', () => {
    const layout = board(15, 3, [[0, 0, 3, 3]], [[0, 0, 3, 15]])
    const before = snapshot(layout)
    expect(grid.moveButtonToPage(layout, 0, 'b00', 1)).toBe(false)
    expect(snapshot(layout)).toBe(before)
  })

  it.each<[string, string, number]>([
    ['the page does not exist', 'b00', 5],
    ['it is the current page', 'b00', 0],
    ['the button is not on the current page', 'b10', 1],
  ])('does nothing when %s', (_name, id, target) => {
    const layout = board(9, 12, [[0, 0, 3, 3]], [[0, 0, 3, 3]])
    const before = snapshot(layout)
    expect(grid.moveButtonToPage(layout, 0, id, target)).toBe(false)
    expect(snapshot(layout)).toBe(before)
  })
})
