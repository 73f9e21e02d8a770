import type { EditEnv } from './editEnv'
import {
  colLimit,
  firstFreeSpot,
  GRID_UNIT,
  gridCovering,
  growFromCell,
  insideGrid,
  MAX_ROWS,
  MIN_GRID,
  minSizeOf,
  rectOf,
  roundUpToMultiple,
  rowLimit,
  sameRect,
  type Point,
  type Rect,
} from './geometry'
import { freshId, idsInLayout } from './ids'
import { copyOfButton, makeNewButton, newButtonColour } from './newButton'
import { appendPage, pageAt, pageIndexOf } from './pageEdits'
import { anyChanged, clampPlacement, fitPage, pushAway, tidyUp, type IdRect } from './placement'
import type { Layout, LayoutButton, LayoutPage } from './types'

// Edits of the buttons on the active board's grid. Each works on a layout
// copy in place and answers whether it changed anything: an edit that cannot
// be done leaves the copy as it was.

export interface Placed {
  id: string
  pageIndex: number
}

export function rectsOf(buttons: readonly LayoutButton[]): IdRect[] {
  return buttons.map((b) => ({ id: b.id, ...rectOf(b) }))
}

function findButton(page: LayoutPage, id: string): LayoutButton | undefined {
  return page.buttons.find((b) => b.id === id)
}

function withinGridLimits(layout: Layout, rects: readonly Rect[], size: { rows: number; cols: number }): boolean {
  const rows = rowLimit(layout.rows)
  const cols = colLimit(layout.cols)
  return size.rows <= rows && size.cols <= cols && rects.every((r) => r.w >= 1 && r.h >= 1 && insideGrid(r, rows, cols))
}

// Applies new rectangles, growing the grid to hold them. Nothing happens
// when none changed, or when they would not fit within the grid limits.
export function commitRects(layout: Layout, pageIndex: number, rects: readonly IdRect[], rows: number, cols: number): boolean {
  const page = pageAt(layout, pageIndex)
  const needed = gridCovering(rects, rows, cols)
  if (!withinGridLimits(layout, rects, needed)) return false
  const grows = needed.rows > layout.rows || needed.cols > layout.cols
  const changed = rects.filter((r) => {
    const button = findButton(page, r.id)
    return button !== undefined && !sameRect(button, r)
  })
  if (!grows && changed.length === 0) return false
  layout.rows = Math.max(layout.rows, needed.rows)
  layout.cols = Math.max(layout.cols, needed.cols)
  for (const r of changed) Object.assign(findButton(page, r.id)!, rectOf(r))
  return true
}

// Keyboard, geometry fields, size presets and kind changes: the requested
// place, made valid, with the buttons underneath pushed away.
export function placeButton(layout: Layout, pageIndex: number, id: string, rect: Rect): boolean {
  const page = pageAt(layout, pageIndex)
  const button = findButton(page, id)
  if (!button) return false
  const target = clampPlacement(rect, minSizeOf(button.buttonKind), layout.rows, layout.cols)
  const rows = Math.max(layout.rows, target.y + target.h)
  const cols = Math.max(layout.cols, target.x + target.w)
  return commitRects(layout, pageIndex, pushAway(rectsOf(page.buttons), id, target, rows, cols), rows, cols)
}

// "Tidy up": answers whether anything moved.
export function arrangePage(layout: Layout, pageIndex: number): boolean {
  const before = rectsOf(pageAt(layout, pageIndex).buttons)
  const tidied = tidyUp(before, layout.cols)
  if (!anyChanged(before, tidied)) return false
  return commitRects(layout, pageIndex, tidied, layout.rows, layout.cols)
}

function fittedPages(layout: Layout, rows: number, cols: number): IdRect[][] | null {
  if (rows < MIN_GRID || cols < MIN_GRID || rows > rowLimit(layout.rows) || cols > colLimit(layout.cols)) return null
  const fitted: IdRect[][] = []
  for (const page of layout.pages) {
    const rects = fitPage(rectsOf(page.buttons), rows, cols)
    if (!rects) return null
    fitted.push(rects)
  }
  return fitted
}

export function canResizeGrid(layout: Layout, rows: number, cols: number): boolean {
  return fittedPages(layout, rows, cols) !== null
}

// Every page of the board must fit the new size, else nothing changes.
export function resizeGrid(layout: Layout, rows: number, cols: number): boolean {
  const fitted = fittedPages(layout, rows, cols)
  if (!fitted) return false
  layout.rows = rows
  layout.cols = cols
  layout.pages.forEach((page, i) => {
    for (const r of fitted[i]) Object.assign(findButton(page, r.id)!, rectOf(r))
  })
  return true
}

// Moves a button to the first free spot of another page, else below that
// page's grid, growing the rows as far as the limit allows.
export function moveButtonToPage(layout: Layout, fromIndex: number, id: string, toIndex: number): boolean {
  const fromPage = pageAt(layout, fromIndex)
  const toPage = layout.pages[toIndex]
  const button = findButton(fromPage, id)
  if (!toPage || toPage === fromPage || !button) return false
  const spot = firstFreeSpot(button, toPage.buttons, layout.rows, layout.cols) ?? { x: 0, y: layout.rows }
  const rows = Math.max(layout.rows, Math.min(roundUpToMultiple(spot.y + button.h, GRID_UNIT), MAX_ROWS))
  if (spot.y + button.h > rows) return false
  fromPage.buttons.splice(fromPage.buttons.indexOf(button), 1)
  toPage.buttons.push({ ...button, x: spot.x, y: spot.y })
  layout.rows = rows
  return true
}

export function removeButton(layout: Layout, pageIndex: number, id: string): boolean {
  const page = pageAt(layout, pageIndex)
  const index = page.buttons.findIndex((b) => b.id === id)
  if (index < 0) return false
  page.buttons.splice(index, 1)
  return true
}

// The first free spot of the page, else of a new page added for it.
function placeOnPageOrNew(layout: Layout, pageIndex: number, size: { w: number; h: number }, env: EditEnv): { pageIndex: number; spot: Point } {
  const index = pageIndexOf(layout, pageIndex)
  const spot = firstFreeSpot(size, layout.pages[index].buttons, layout.rows, layout.cols)
  if (spot) return { pageIndex: index, spot }
  return { pageIndex: appendPage(layout, env), spot: { x: 0, y: 0 } }
}

function standardSize(layout: Layout): { w: number; h: number } {
  return { w: Math.min(GRID_UNIT, layout.cols), h: Math.min(GRID_UNIT, layout.rows) }
}

function insertNewButton(layout: Layout, pageIndex: number, rect: Rect, env: EditEnv): string {
  const colour = newButtonColour(layout.pages)
  const id = freshId('btn_', env.now, idsInLayout(layout))
  const page = layout.pages[pageIndex]
  page.buttons.push(makeNewButton(id, `Button ${page.buttons.length + 1}`, colour, rect))
  return id
}

export function addButton(layout: Layout, pageIndex: number, env: EditEnv): Placed {
  const size = standardSize(layout)
  const target = placeOnPageOrNew(layout, pageIndex, size, env)
  const id = insertNewButton(layout, target.pageIndex, { ...target.spot, ...size }, env)
  return { id, pageIndex: target.pageIndex }
}

// Double-click on an empty cell: a button of up to 3 × 3 that takes only free cells.
export function addButtonAt(layout: Layout, pageIndex: number, cell: Point, env: EditEnv): string | null {
  const index = pageIndexOf(layout, pageIndex)
  const rect = growFromCell(cell, layout.pages[index].buttons, layout.rows, layout.cols)
  return rect ? insertNewButton(layout, index, rect, env) : null
}

export function pasteButton(layout: Layout, pageIndex: number, source: LayoutButton, env: EditEnv): Placed {
  const size = { w: Math.min(source.w, layout.cols), h: Math.min(source.h, layout.rows) }
  const target = placeOnPageOrNew(layout, pageIndex, size, env)
  const copy = copyOfButton(source, freshId('btn_', env.now, idsInLayout(layout)))
  layout.pages[target.pageIndex].buttons.push({ ...copy, ...target.spot, ...size })
  return { id: copy.id, pageIndex: target.pageIndex }
}
