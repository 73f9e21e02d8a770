import { GRID_UNIT, lowestBottom, nearestFreeSpot, overlaps, roundUpToMultiple } from './geometry'
import { fillMirror, orderedBoard } from './mirror'
import type { LayoutTexts } from './texts'
import { isNumber, isObject, nonEmptyList, nonEmptyText, type JsonObject } from '../util/jsonValue'
import { isHexColor, isKnownTheme, type Layout, type LayoutBoard, type LayoutButton, type LayoutPage } from './types'

// Reads any stored layout (boards form or the older one-grid form, new or
// legacy cell unit) into the boards form in small cells.

type Json = JsonObject

function positiveInt(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isFinite(value) && value >= 1 ? Math.floor(value) : undefined
}

function normalizeButton(raw: Json, index: number, cols: number): LayoutButton {
  const button = raw as LayoutButton
  if (button.emoji && !button.icon) button.icon = 'mdi:button'
  if (typeof button.buttonKind !== 'string') button.buttonKind = 'action'
  if (!isNumber(raw.x) || !isNumber(raw.y)) {
    const perRow = Math.max(1, cols)
    button.x = index % perRow
    button.y = Math.floor(index / perRow)
  }
  if (!isNumber(raw.w) || raw.w < 1) button.w = 1
  if (!isNumber(raw.h) || raw.h < 1) button.h = 1
  return button
}

// Later buttons that overlap earlier ones move to the nearest free spot.
function repairOverlaps(buttons: LayoutButton[], rows: number, cols: number): void {
  const accepted: LayoutButton[] = []
  const aside: LayoutButton[] = []
  for (const b of buttons) (accepted.some((a) => overlaps(a, b)) ? aside : accepted).push(b)
  for (const b of aside) {
    const spot = nearestFreeSpot(b, b, accepted, rows, cols)
    b.x = spot.x
    b.y = spot.y
    accepted.push(b)
  }
}

function normalizePage(raw: unknown, index: number, texts: LayoutTexts): { id: string; name: string; buttons: unknown } {
  const page = isObject(raw) ? raw : {}
  return {
    id: nonEmptyText(page.id) ?? `page_${index + 1}`,
    name: nonEmptyText(page.name) ?? texts.pageName(index + 1),
    buttons: page.buttons,
  }
}

function normalizeBoard(raw: unknown, index: number, texts: LayoutTexts): LayoutBoard {
  const board = isObject(raw) ? raw : {}
  const newUnit = board.gridUnit === GRID_UNIT
  const storedRows = positiveInt(board.rows) ?? (newUnit ? 9 : 3)
  const storedCols = positiveInt(board.cols) ?? (newUnit ? 12 : 4)
  const rawPages = nonEmptyList(board.pages)?.map((p, i) => normalizePage(p, i, texts)) ?? [
    { id: 'page_1', name: texts.pageName(1), buttons: board.buttons },
  ]
  const pages: LayoutPage[] = rawPages.map((p) => {
    const list = Array.isArray(p.buttons) ? p.buttons.filter(isObject) : []
    const buttons = list.map((b, i) => normalizeButton(b, i, storedCols))
    repairOverlaps(buttons, storedRows, storedCols)
    return { id: p.id, name: p.name, buttons }
  })
  const allButtons = pages.flatMap((p) => p.buttons)
  let rows = Math.max(storedRows, lowestBottom(allButtons))
  let cols = storedCols
  if (!newUnit) {
    for (const b of allButtons) {
      b.x *= GRID_UNIT
      b.y *= GRID_UNIT
      b.w *= GRID_UNIT
      b.h *= GRID_UNIT
    }
    rows *= GRID_UNIT
    cols *= GRID_UNIT
  }
  return orderedBoard({
    id: nonEmptyText(board.id) ?? `board_${index + 1}`,
    name: nonEmptyText(board.name) ?? texts.boardName(index + 1),
    icon: nonEmptyText(board.icon),
    rows: roundUpToMultiple(rows, GRID_UNIT),
    cols: roundUpToMultiple(cols, GRID_UNIT),
    gridUnit: GRID_UNIT,
    pages,
    theme: isKnownTheme(board.theme) ? board.theme : undefined,
    accentColor: isHexColor(board.accentColor) ? board.accentColor : undefined,
  })
}

// The one board that a layout without boards is read as.
function boardFromTopLevel(doc: Json, texts: LayoutTexts): Json {
  const { rows, cols, gridUnit, pages, buttons, theme, accentColor } = doc
  return { id: 'board_1', name: texts.defaultBoardName, rows, cols, gridUnit, pages, buttons, theme, accentColor }
}

// A button stored without an id (a hand-edited file, an older writer) gets
// one: the grid, the editor and the pads tell buttons apart by it. The same
// stored layout always gets the same ids, the first "btn_<n>" not taken.
function fillMissingButtonIds(boards: LayoutBoard[]): void {
  const buttons = boards.flatMap((b) => b.pages.flatMap((p) => p.buttons))
  const taken = new Set(buttons.map((b) => b.id).filter((id) => typeof id === 'string' && id !== ''))
  let next = 1
  for (const button of buttons) {
    if (typeof button.id === 'string' && button.id !== '') continue
    while (taken.has(`btn_${next}`)) next++
    button.id = `btn_${next}`
    taken.add(button.id)
  }
}

export function normalizeLayout(stored: unknown, texts: LayoutTexts): Layout {
  const doc: Json = isObject(stored) ? structuredClone(stored) : {}
  const rawBoards = nonEmptyList(doc.boards) ?? [boardFromTopLevel(doc, texts)]
  const boards = rawBoards.map((b, i) => normalizeBoard(b, i, texts))
  fillMissingButtonIds(boards)
  const active = boards.find((b) => b.id === doc.activeBoardId) ?? boards[0]
  const layout: Layout = {
    rows: active.rows,
    cols: active.cols,
    pages: active.pages,
    buttons: [],
    boards,
    activeBoardId: active.id,
    iconData: {},
  }
  fillMirror(layout, active)
  return orderLayoutKeys(layout)
}

// The document's keys in the order the dashboard writes them.
export function orderLayoutKeys(layout: Layout): Layout {
  return {
    rows: layout.rows,
    cols: layout.cols,
    pages: layout.pages,
    buttons: layout.buttons,
    ...(layout.theme !== undefined ? { theme: layout.theme } : {}),
    ...(layout.accentColor !== undefined ? { accentColor: layout.accentColor } : {}),
    boards: layout.boards,
    activeBoardId: layout.activeBoardId,
    iconData: layout.iconData,
  }
}
