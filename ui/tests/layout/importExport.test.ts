import { describe, expect, it } from 'vitest'
import type { EditEnv } from '../../src/layout/editEnv'
import { exportFileName, exportText } from '../../src/layout/exportFile'
import { sanitizeIcon } from '../../src/layout/iconRule'
import { readLayoutFile, type ImportResult } from '../../src/layout/importLayout'
import type { Layout } from '../../src/layout/types'
import { TEXTS } from './texts'

const env: EditEnv = { texts: TEXTS, now: 1_700_000_000_000 }

function imported(file: unknown): Layout {
  const result = readLayoutFile(JSON.stringify(file), env)
  if (!result.ok) throw new Error(`import failed: ${JSON.stringify(result.failure)}`)
  return result.layout
}

const boardFile = (board: Record<string, unknown>) => ({ rows: 3, cols: 4, buttons: [], boards: [board] })

describe('readLayoutFile rejects', () => {
  it.each<[string, string, ImportResult]>([
    ['an array', '[]', { ok: false, failure: { kind: 'shape', key: 'layoutErrors.invalidJson' } }],
    ['a number', '5', { ok: false, failure: { kind: 'shape', key: 'layoutErrors.invalidJson' } }],
    ['rows that are not a number', '{"rows":"abc","cols":4,"buttons":[]}', { ok: false, failure: { kind: 'shape', key: 'layoutErrors.missingRowsCols' } }],
    ['missing cols', '{"rows":3,"buttons":[]}', { ok: false, failure: { kind: 'shape', key: 'layoutErrors.missingRowsCols' } }],
    ['a missing buttons list', '{"rows":3,"cols":4}', { ok: false, failure: { kind: 'shape', key: 'layoutErrors.missingButtons' } }],
    ['buttons that are not a list', '{"rows":3,"cols":4,"buttons":{}}', { ok: false, failure: { kind: 'shape', key: 'layoutErrors.missingButtons' } }],
  ])('%s', (_name, text, expected) => {
    expect(readLayoutFile(text, env)).toEqual(expected)
  })

  it('text that is not JSON, with the parser message', () => {
    const result = readLayoutFile('{"rows": 3,', env)
    expect(result.ok).toBe(false)
    if (!result.ok) {
      expect(result.failure.kind).toBe('parse')
      expect(result.failure.kind === 'parse' && result.failure.message.length).toBeGreaterThan(0)
    }
  })
})

describe('readLayoutFile clamps grid sizes', () => {
  it.each<[string, Record<string, unknown>, [number, number]]>([
    ['a new-unit board of 99 rows to 15', { gridUnit: 3, rows: 99, cols: 12 }, [15, 12]],
    ['a new-unit board of 60 columns to 39', { gridUnit: 3, rows: 9, cols: 60 }, [9, 39]],
    ['a new-unit board of 1 row up to 3', { gridUnit: 3, rows: 1, cols: 12 }, [3, 12]],
    ['a new-unit board without sizes to 9 × 9', { gridUnit: 3 }, [9, 9]],
    ['a new-unit board with zero rows to 9', { gridUnit: 3, rows: 0, cols: 6 }, [9, 6]],
    ['a legacy board of 9 rows to 5 large rows', { rows: 9, cols: 4 }, [15, 12]],
    ['a legacy board of 20 columns to 13 large columns', { rows: 3, cols: 20 }, [9, 39]],
    ['a legacy board without sizes to 3 × 3 large cells', {}, [9, 9]],
    ['a board whose gridUnit is not 3 as legacy', { gridUnit: 2, rows: 2, cols: 2 }, [6, 6]],
  ])('%s', (_name, board, [rows, cols]) => {
    const layout = imported(boardFile({ id: 'x', ...board }))
    expect([layout.boards[0].rows, layout.boards[0].cols]).toEqual([rows, cols])
  })

  it('reads a file without boards as one legacy board, scaled by 3', () => {
    const layout = imported({ rows: 3, cols: 4, gridUnit: 3, buttons: [{ id: 'a', x: 1, y: 1, w: 1, h: 1 }] })
    expect(layout.boards).toHaveLength(1)
    expect([layout.rows, layout.cols]).toEqual([9, 12])
    expect(layout.buttons.map((b) => [b.x, b.y, b.w, b.h])).toEqual([[3, 3, 3, 3]])
  })

  it('clamps the top level of a file without boards in the legacy unit', () => {
    const layout = imported({ rows: 10, cols: 0, buttons: [] })
    expect([layout.rows, layout.cols]).toEqual([15, 9])
  })
})

describe('readLayoutFile fills in and cleans', () => {
  it('gives unnamed pages and boards ids and names, and keeps only valid board keys', () => {
    const layout = imported({
      rows: 3, cols: 4, buttons: [], secret: 'dropped', iconData: { 'x:y': { body: '', width: 1, height: 1 } },
      boards: [
        { gridUnit: 3, icon: ' lucide:star ', theme: 'neon', accentColor: '#12345', pages: [{ buttons: [] }, { id: 'kept', name: 'Media' }], extra: 1 },
        { id: 'second', name: 'Games', icon: 'javascript:alert(1)', theme: 'ember', accentColor: '#a1b2c3' },
      ],
      activeBoardId: 'second',
    })
    const [first, second] = layout.boards
    expect(first).toEqual({
      id: `board_${env.now}_0`, name: 'Board 1', icon: 'lucide:star', rows: 9, cols: 9, gridUnit: 3,
      pages: [{ id: `page_${env.now}_0`, name: 'Page 1', buttons: [] }, { id: 'kept', name: 'Media', buttons: [] }],
    })
    expect(second).toMatchObject({ id: 'second', name: 'Games', icon: 'mdi:button', theme: 'ember', accentColor: '#a1b2c3' })
    expect(second.pages).toEqual([{ id: `page_${env.now}_0`, name: 'Page 1', buttons: [] }])
    expect(layout.activeBoardId).toBe('second')
    expect(Object.keys(layout)).not.toContain('secret')
    expect(layout.iconData).toEqual({})
  })

  it('repairs overlapping buttons as any stored layout', () => {
    const layout = imported(boardFile({ id: 'x', gridUnit: 3, pages: [{ buttons: [{ id: '1', x: 0, y: 0, w: 3, h: 3 }, { id: '2', x: 0, y: 0, w: 3, h: 3 }] }] }))
    expect(layout.buttons.map((b) => [b.id, b.x, b.y])).toEqual([['1', 0, 0], ['2', 3, 0]])
  })
})

describe('sanitizeIcon', () => {
  it.each<[string, unknown, string]>([
    ['an icon id', 'mdi:play', 'mdi:play'],
    ['an icon id with blanks around it', '  lucide:copy ', 'lucide:copy'],
    ['a PNG data URL', 'data:image/png;base64,iVBORw0KGgo=', 'data:image/png;base64,iVBORw0KGgo='],
    ['a WebP data URL', 'data:image/webp;base64,UklGRg==', 'data:image/webp;base64,UklGRg=='],
    ['an SVG data URL', 'data:image/svg+xml;base64,PHN2Zz4=', 'mdi:button'],
    ['a data URL with other characters', 'data:image/png;base64,<script>', 'mdi:button'],
    ['a web address', 'https://example.com/x.png', 'mdi:button'],
    ['a script URL in any letter case', 'JavaScript:alert(1)', 'mdi:button'],
    ['a number', 42, 'mdi:button'],
  ])('%s', (_name, value, expected) => {
    expect(sanitizeIcon(value)).toBe(expected)
  })
})

describe('export file', () => {
  it.each<[string, string]>([
    ['2026-12-14T15:41:13.456Z', 'tarnel-layout-2026-12-14T15-41-13.json'],
    ['2027-01-02T03:04:05.000Z', 'tarnel-layout-2027-01-02T03-04-05.json'],
  ])('is named after the UTC time %s', (iso, expected) => {
    expect(exportFileName(new Date(iso))).toBe(expected)
  })

  it('holds the layout indented by two blanks, and reads back the same', () => {
    const layout = imported(boardFile({ id: 'x', name: 'X', gridUnit: 3 }))
    const text = exportText(layout)
    expect(text.split('\n')[1]).toBe('  "rows": 9,')
    const again = readLayoutFile(text, env)
    expect(again.ok && again.layout).toEqual(layout)
  })
})
