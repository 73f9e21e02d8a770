import { clamp } from './geometry'
import type { EditEnv } from './editEnv'
import { sanitizeButtons } from '../button/record'
import { sanitizeIcon } from './iconRule'
import { normalizeLayout } from './normalize'
import { isHexColor, isKnownTheme, type Layout } from './types'
import { isNumber, isObject, nonEmptyList, nonEmptyText, type JsonObject } from '../util/jsonValue'

// Reads a layout file chosen by the user: checks its shape, keeps of each
// button only what the button rules allow, fills in ids and names, clamps
// grid sizes into what the editor can show, and normalises it.

export type LayoutErrorKey = 'layoutErrors.invalidJson' | 'layoutErrors.missingRowsCols' | 'layoutErrors.missingButtons'

export type ImportFailure = { kind: 'parse'; message: string } | { kind: 'shape'; key: LayoutErrorKey }

export type ImportResult = { ok: true; layout: Layout } | { ok: false; failure: ImportFailure }

interface DimensionRule {
  min: number
  max: number
  fallback: number
}

const NEW_UNIT_ROWS: DimensionRule = { min: 3, max: 15, fallback: 9 }
const NEW_UNIT_COLS: DimensionRule = { min: 3, max: 39, fallback: 9 }
const LEGACY_ROWS: DimensionRule = { min: 1, max: 5, fallback: 3 }
const LEGACY_COLS: DimensionRule = { min: 1, max: 13, fallback: 3 }

export function clampDimension(value: unknown, rule: DimensionRule): number {
  return isNumber(value) && value !== 0 ? clamp(value, rule.min, rule.max) : rule.fallback
}

function shapeFailure(value: unknown): LayoutErrorKey | null {
  if (!isObject(value)) return 'layoutErrors.invalidJson'
  if (!isNumber(value.rows) || !isNumber(value.cols)) return 'layoutErrors.missingRowsCols'
  if (!Array.isArray(value.buttons)) return 'layoutErrors.missingButtons'
  return null
}

function importPages(raw: unknown, env: EditEnv): JsonObject[] | undefined {
  if (!Array.isArray(raw)) return undefined
  return raw.map((value, i) => {
    const page = isObject(value) ? value : {}
    return {
      id: nonEmptyText(page.id) ?? `page_${env.now}_${i}`,
      name: nonEmptyText(page.name) ?? env.texts.pageName(i + 1),
      buttons: Array.isArray(page.buttons) ? sanitizeButtons(page.buttons, env) : [],
    }
  })
}

function importBoard(value: unknown, index: number, env: EditEnv): JsonObject {
  const board = isObject(value) ? value : {}
  const newUnit = board.gridUnit === 3
  return {
    id: nonEmptyText(board.id) ?? `board_${env.now}_${index}`,
    name: nonEmptyText(board.name) ?? env.texts.boardName(index + 1),
    ...(board.icon !== undefined ? { icon: sanitizeIcon(board.icon) } : {}),
    rows: clampDimension(board.rows, newUnit ? NEW_UNIT_ROWS : LEGACY_ROWS),
    cols: clampDimension(board.cols, newUnit ? NEW_UNIT_COLS : LEGACY_COLS),
    ...(newUnit ? { gridUnit: 3 } : {}),
    pages: nonEmptyList(importPages(board.pages, env)) ?? [{ id: `page_${env.now}_0`, name: env.texts.pageName(1), buttons: [] }],
    ...(isKnownTheme(board.theme) ? { theme: board.theme } : {}),
    ...(isHexColor(board.accentColor) ? { accentColor: board.accentColor } : {}),
  }
}

// A file without boards is one board in the legacy unit, scaled up when normalised.
function importDocument(file: JsonObject, env: EditEnv): JsonObject {
  const boards = nonEmptyList(file.boards)?.map((b, i) => importBoard(b, i, env))
  return {
    rows: clampDimension(file.rows, LEGACY_ROWS),
    cols: clampDimension(file.cols, LEGACY_COLS),
    buttons: sanitizeButtons(file.buttons, env),
    pages: importPages(file.pages, env),
    theme: file.theme,
    accentColor: file.accentColor,
    ...(boards ? { boards, activeBoardId: file.activeBoardId } : {}),
  }
}

export function readLayoutFile(text: string, env: EditEnv): ImportResult {
  let value: unknown
  try {
    value = JSON.parse(text)
  } catch (error) {
    return { ok: false, failure: { kind: 'parse', message: error instanceof Error ? error.message : String(error) } }
  }
  const key = shapeFailure(value)
  if (key) return { ok: false, failure: { kind: 'shape', key } }
  return { ok: true, layout: normalizeLayout(importDocument(value as JsonObject, env), env.texts) }
}
