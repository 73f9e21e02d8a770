import { describe, expect, it } from 'vitest'
import * as boards from '../../src/layout/boardEdits'
import { buttonsSwitchingTo, isDanglingTarget } from '../../src/layout/boardTargets'
import { deepCopy, type JsonObject as Json } from '../../src/util/jsonValue'
import type { EditEnv } from '../../src/layout/editEnv'
import { normalizeLayout } from '../../src/layout/normalize'
import * as pages from '../../src/layout/pageEdits'
import type { Layout } from '../../src/layout/types'
import { TEXTS } from './texts'

const env: EditEnv = { texts: TEXTS, now: 1_700_000_000_000 }

function threeBoards(active = 'b'): Layout {
  const one = (id: string, extra = {}) => ({
    id, name: id.toUpperCase(), gridUnit: 3, rows: 9, cols: 12,
    pages: [{ id: `${id}p1`, buttons: [{ id: `${id}1`, x: 0, y: 0, w: 3, h: 3, toggleConfig: { onLabel: 'on' } }] }, { id: `${id}p2`, buttons: [] }],
    ...extra,
  })
  return normalizeLayout({ activeBoardId: active, boards: [one('a'), one('b', { theme: 'ember', accentColor: '#123456' }), one('c', { theme: 'light' })] }, TEXTS)
}

describe('boards', () => {
  it('adds a board like the current one, with one empty page, and makes it active', () => {
    const layout = threeBoards()
    layout.rows = 12
    const id = boards.addBoard(layout, env)
    expect(id).toBe(`board_${env.now}`)
    expect(layout.boards.at(-1)).toEqual({
      id, name: 'Board 4', rows: 12, cols: 12, gridUnit: 3,
      pages: [{ id: `page_${env.now}`, name: 'Page 1', buttons: [] }], theme: 'ember', accentColor: '#123456',
    })
    expect(layout.activeBoardId).toBe(id)
    expect(layout.pages).toEqual(layout.boards.at(-1)!.pages)
    expect(layout.boards[1].rows).toBe(12)
  })

  it('duplicates a board with fresh ids throughout, the mirror edits included, without activating it', () => {
    const layout = threeBoards()
    layout.pages[0].buttons[0].label = 'edited'
    const id = boards.duplicateBoard(layout, 'b', env)!
    const copy = layout.boards.at(-1)!
    expect(copy.id).toBe(`board_${env.now}`)
    expect(copy.name).toBe('B (copy)')
    expect(copy.pages.map((p) => p.id)).toEqual([`page_${env.now}_0`, `page_${env.now}_1`])
    expect(copy.pages[0].buttons.map((b) => [b.id, b.label])).toEqual([[`btn_${env.now}_0_0`, 'edited']])
    expect(layout.activeBoardId).toBe('b')
    ;(copy.pages[0].buttons[0].toggleConfig as { onLabel: string }).onLabel = 'changed'
    expect(layout.boards[1].pages[0].buttons[0].toggleConfig).toEqual({ onLabel: 'on' })
    expect(id).toBe(copy.id)
    expect(boards.duplicateBoard(layout, 'nobody', env)).toBeNull()
  })

  it.each<[string, string, string, string | null]>([
    ['an inactive board goes and the active one stays', 'a', 'b', null],
    ['the active board hands over to the one now at its place', 'b', 'c', 'c'],
    ['the active last board hands over to the one before it', 'c', 'b', 'b'],
  ])('%s', (_name, removed, active, activated) => {
    const layout = threeBoards(removed === 'c' ? 'c' : 'b')
    const result = boards.removeBoard(layout, removed)
    expect(result.removed).toBe(true)
    expect(result.activated?.id ?? null).toBe(activated)
    expect(layout.boards.map((b) => b.id)).not.toContain(removed)
    expect(layout.activeBoardId).toBe(active)
    expect(layout.pages[0].buttons[0].id).toBe(`${active}1`)
  })

  it('keeps the last board', () => {
    const layout = normalizeLayout({ boards: [{ id: 'only', gridUnit: 3 }] }, TEXTS)
    expect(boards.removeBoard(layout, 'only')).toEqual({ removed: false, clearedTargets: 0, activated: null })
    expect(layout.boards).toHaveLength(1)
  })

  it('leaves every switch to a deleted board without a target, on other boards and in the mirror', () => {
    const layout = threeBoards('b')
    const toC = { actionType: 'board', boardId: 'c' }
    const switchButton = { id: 'sw', x: 3, y: 0, w: 3, h: 3, ...toC, holdAction: { ...toC }, steps: [{ ...toC, delayMs: 0 }, { actionType: 'board', boardId: 'a', delayMs: 0 }] }
    layout.pages[0].buttons.push(deepCopy(switchButton))
    layout.boards[0].pages[1].buttons.push({ ...deepCopy(switchButton), id: 'sw2', toggleConfig: { offAction: { ...toC } } })
    layout.boards[2].pages[0].buttons.push({ ...deepCopy(switchButton), id: 'self' })
    expect(buttonsSwitchingTo(layout, 'c').map((b) => b.id)).toEqual(['sw2', 'sw'])

    expect(boards.removeBoard(layout, 'c')).toMatchObject({ removed: true, clearedTargets: 7 })
    const sw = layout.boards[1].pages[0].buttons.find((b) => b.id === 'sw')!
    expect([sw.boardId, (sw.holdAction as Json).boardId, (sw.steps as Json[]).map((x) => x.boardId)]).toEqual([undefined, undefined, [undefined, 'a']])
    expect((layout.boards[0].pages[1].buttons[0].toggleConfig as Json).offAction).toEqual({ actionType: 'board' })
    expect(layout.pages[0].buttons.find((b) => b.id === 'sw')!.boardId).toBeUndefined()
    expect(buttonsSwitchingTo(layout, 'c')).toEqual([])
  })

  it.each<[string, unknown, boolean]>([
    ['a board that is there', 'a', false],
    ['a deleted board', 'gone', true],
    ['no target yet', undefined, false],
    ['an empty target', '', false],
  ])('a target naming %s is dangling: %s', (_name, value, dangling) => {
    expect(isDanglingTarget(value, [{ id: 'a' }])).toBe(dangling)
  })

  it.each<[string, string, boolean, string]>([
    ['takes a new name', 'Games', true, 'Games'],
    ['keeps the name for a blank text', '   ', false, 'A'],
    ['keeps the name for an empty text', '', false, 'A'],
  ])('renaming %s', (_name, text, changed, expected) => {
    const layout = threeBoards()
    expect(boards.renameBoard(layout, 'a', text)).toBe(changed)
    expect(layout.boards[0].name).toBe(expected)
  })
})

describe('pages', () => {
  it('appends an empty named page and answers its index', () => {
    const layout = threeBoards()
    expect(pages.appendPage(layout, env)).toBe(2)
    expect(layout.pages[2]).toEqual({ id: `page_${env.now}`, name: 'Page 3', buttons: [] })
  })

  it('removes a page but never the last one', () => {
    const layout = threeBoards()
    expect(pages.removePage(layout, 7)).toBe(false)
    expect(pages.removePage(layout, 0)).toBe(true)
    expect(pages.removePage(layout, 0)).toBe(false)
    expect(layout.pages.map((p) => p.id)).toEqual(['bp2'])
  })

  it.each<[string, string, string]>([
    ['a new name', 'Media', 'Media'],
    ['the default name for an empty text', '  ', 'Page 2'],
    ['at most 24 characters', 'x'.repeat(30), 'x'.repeat(24)],
  ])('renames with %s', (_name, text, expected) => {
    const layout = threeBoards()
    pages.renamePage(layout, 1, text, env)
    expect(layout.pages[1].name).toBe(expected)
  })
})
