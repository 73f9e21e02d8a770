import { readdirSync, readFileSync, statSync } from 'node:fs'
import { join } from 'node:path'
import { describe, expect, it } from 'vitest'
import { en } from '../../src/i18n/locales/en'
import { vi } from '../../src/i18n/locales/vi'
import { flattenTable, placeholdersOf } from '../../src/i18n/table'
import { EXPECTED_KEYS } from '../fixtures/translationKeys'

const tables = { vi: flattenTable(vi), en: flattenTable(en) }

const ALLOWED_PLACEHOLDERS = new Set([
  'action', 'cols', 'count', 'domain', 'error', 'from', 'keys', 'label', 'n', 'name', 'pack',
  'percent', 'port', 'reason', 'rows', 'time', 'title', 'token', 'unit', 'version',
])

describe('translation tables', () => {
  it.each(Object.entries(tables))('%s holds exactly the 545 keys', (_lang, table) => {
    expect(table.size).toBe(545)
    expect([...table.keys()].sort()).toEqual([...EXPECTED_KEYS].sort())
  })

  it('has 28 groups', () => {
    expect(Object.keys(vi)).toHaveLength(28)
    expect(Object.keys(en)).toEqual(Object.keys(vi))
  })

  it('gives every key a non-empty text in both languages', () => {
    for (const table of Object.values(tables)) {
      for (const [key, text] of table) expect(text.trim(), key).not.toBe('')
    }
  })

  it('uses the same placeholders in both languages, all of them known', () => {
    for (const key of EXPECTED_KEYS) {
      const inVi = placeholdersOf(tables.vi.get(key)!).sort()
      const inEn = placeholdersOf(tables.en.get(key)!).sort()
      expect(inEn, key).toEqual(inVi)
      for (const name of inVi) expect(ALLOWED_PLACEHOLDERS.has(name), `${key}: {${name}}`).toBe(true)
    }
  })

  it('writes Vietnamese in precomposed form', () => {
    for (const [key, text] of tables.vi) expect(text, key).toBe(text.normalize('NFC'))
  })

  it.each([
    ['natv.inputInit', 'Could not initialise Keyboard', 'Không khởi tạo được Keyboard'],
    ['natv.audioBind', 'Could not open the audio streaming port', 'Không mở được cổng truyền âm thanh'],
    ['natv.unknown', 'Unknown error from Companion', 'Lỗi không xác định từ Companion'],
    ['natv.clipRead', undefined, undefined],
    ['layoutErrors.missingRowsCols', 'Missing rows/cols fields', 'Thiếu trường rows/cols'],
    ['clip.receivedFile', 'Received {name} from {from}, saved in Downloads/Velmora', undefined],
    ['clip.phone', 'the phone', undefined],
    ['lang.vi', 'Tiếng Việt', 'Tiếng Việt'],
    ['lang.en', 'English', 'English'],
    ['boards.defaultName', 'Main board', undefined],
    ['grid.pageN', 'Page {n}', undefined],
    ['topBar.devices', '{count} devices', undefined],
    ['topBar.devices_one', '{count} device', '{count} thiết bị'],
    ['sync.syncedLocal', 'Saved locally', undefined],
    ['defaultButtons.volumeUp', 'Volume (+)', 'Âm lượng (+)'],
  ])('%s reads as given', (key, english, vietnamese) => {
    expect(tables.en.get(key)).toBe(english)
    if (vietnamese !== undefined) expect(tables.vi.get(key)).toBe(vietnamese)
  })
})

function sourceFiles(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name)
    if (statSync(path).isDirectory()) return sourceFiles(path)
    return /\.(ts|vue)$/.test(name) ? [path] : []
  })
}

describe('keys used by the code', () => {
  it('are all in the tables', () => {
    const used = new Set<string>()
    for (const file of sourceFiles(join(__dirname, '../../src'))) {
      const text = readFileSync(file, 'utf8')
      for (const m of text.matchAll(/\bt(?:Segments|Count)?\(\s*'([\w.]+)'/g)) used.add(m[1])
    }
    expect(used.size).toBeGreaterThan(10)
    for (const key of used) expect(tables.vi.has(key), key).toBe(true)
  })
})
