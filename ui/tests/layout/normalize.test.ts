import { describe, expect, it } from 'vitest'
import { defaultLayout } from '../../src/layout/defaultLayout'
import { nearestFreeSpot } from '../../src/layout/geometry'
import { buildIconData, firstPageIconIds, storedIconData } from '../../src/layout/iconData'
import { normalizeLayout } from '../../src/layout/normalize'
import { TEXTS } from './texts'

const rect = (b: { x: number; y: number; w: number; h: number }) => [b.x, b.y, b.w, b.h]

describe('default layout', () => {
  const layout = defaultLayout(TEXTS)

  it('is one 9 × 12 board with nine 3 × 3 buttons four to a row', () => {
    expect(layout.boards).toHaveLength(1)
    expect(layout.boards[0]).toMatchObject({ id: 'board_1', name: 'Main board', rows: 9, cols: 12, gridUnit: 3 })
    expect(layout.activeBoardId).toBe('board_1')
    expect(layout.pages.map((p) => [p.id, p.name])).toEqual([['page_1', 'Page 1']])
    expect(layout.buttons.map(rect)).toEqual([
      [0, 0, 3, 3], [3, 0, 3, 3], [6, 0, 3, 3], [9, 0, 3, 3],
      [0, 3, 3, 3], [3, 3, 3, 3], [6, 3, 3, 3], [9, 3, 3, 3],
      [0, 6, 3, 3],
    ])
  })

  it('holds the nine actions, with translated labels where given', () => {
    expect(layout.buttons.map((b) => [b.id, b.label, b.actionType, b.shortcutValue ?? b.mediaAction ?? b.appPath])).toEqual([
      ['btn_1', 'Copy', 'shortcut', 'Ctrl+C'],
      ['btn_2', 'Paste', 'shortcut', 'Ctrl+V'],
      ['btn_3', '[screenshot]', 'shortcut', 'Win+Shift+S'],
      ['btn_4', '[search]', 'shortcut', 'Win+S'],
      ['btn_5', 'Play/Pause', 'media', 'play_pause'],
      ['btn_6', '[volumeUp]', 'media', 'volume_up'],
      ['btn_7', '[volumeDown]', 'media', 'volume_down'],
      ['btn_8', 'Terminal', 'app', '/usr/bin/x-terminal-emulator'],
      ['btn_9', '[lock]', 'shortcut', 'Win+L'],
    ])
  })

  it('writes its keys in the documented order', () => {
    expect(Object.keys(layout)).toEqual(['rows', 'cols', 'pages', 'buttons', 'boards', 'activeBoardId', 'iconData'])
    expect(Object.keys(layout.boards[0])).toEqual(['id', 'name', 'rows', 'cols', 'gridUnit', 'pages'])
  })
})

describe('normalizeLayout', () => {
  it('scales a legacy 3 × 4 layout of 1 × 1 buttons by 3', () => {
    const buttons = [0, 1, 2, 3, 4].map((i) => ({ id: `b${i}`, label: `B${i}` }))
    const layout = normalizeLayout({ rows: 3, cols: 4, buttons }, TEXTS)
    expect(layout.boards[0]).toMatchObject({ id: 'board_1', name: 'Main board', rows: 9, cols: 12, gridUnit: 3 })
    expect(layout.buttons.map(rect)).toEqual([[0, 0, 3, 3], [3, 0, 3, 3], [6, 0, 3, 3], [9, 0, 3, 3], [0, 3, 3, 3]])
    expect(layout.buttons.every((b) => b.buttonKind === 'action')).toBe(true)
  })

  it('moves a button stored on the cells of an earlier one to the nearest free spot', () => {
    const layout = normalizeLayout(
      {
        boards: [{ id: 'a', gridUnit: 3, rows: 9, cols: 12, pages: [{ id: 'p', buttons: [
          { id: 'one', x: 0, y: 0, w: 3, h: 3 },
          { id: 'two', x: 0, y: 0, w: 3, h: 3 },
        ] }] }],
      },
      TEXTS,
    )
    expect(layout.buttons.map(rect)).toEqual([[0, 0, 3, 3], [3, 0, 3, 3]])
  })

  it('grows the rows to cover the lowest button and rounds to whole standard cells', () => {
    const layout = normalizeLayout(
      { boards: [{ gridUnit: 3, rows: 3, cols: 10, buttons: [{ id: 'x', x: 0, y: 5, w: 1, h: 2 }] }] },
      TEXTS,
    )
    expect([layout.rows, layout.cols]).toEqual([9, 12])
  })

  it('fills in missing board and page names and ids, keeps valid themes and accents only', () => {
    const layout = normalizeLayout(
      {
        activeBoardId: 'second',
        boards: [
          { gridUnit: 3, theme: 'neon', accentColor: 'red', pages: [{ buttons: [] }, { name: 'Media' }] },
          { id: 'second', name: 'Games', gridUnit: 3, theme: 'ember', accentColor: '#12ab34' },
        ],
      },
      TEXTS,
    )
    const [first, second] = layout.boards
    expect([first.id, first.name, first.theme, first.accentColor]).toEqual(['board_1', 'Board 1', undefined, undefined])
    expect(first.pages.map((p) => [p.id, p.name])).toEqual([['page_1', 'Page 1'], ['page_2', 'Media']])
    expect(layout.activeBoardId).toBe('second')
    expect([layout.theme, layout.accentColor]).toEqual(['ember', '#12ab34'])
    expect(second.pages).toEqual([{ id: 'page_1', name: 'Page 1', buttons: [] }])
  })

  it('gives buttons stored without an id free ids, the same each time, in the mirror too', () => {
    const stored = {
      activeBoardId: 'b',
      boards: [
        { id: 'a', gridUnit: 3, pages: [{ buttons: [{ id: 'btn_1', x: 0, y: 0 }, { label: 'no id', x: 3, y: 0 }] }] },
        { id: 'b', gridUnit: 3, pages: [{ buttons: [{ id: '', x: 0, y: 0 }, { id: 'btn_3', x: 3, y: 0 }, { x: 6, y: 0 }] }] },
      ],
    }
    const layout = normalizeLayout(stored, TEXTS)
    const ids = layout.boards.map((b) => b.pages[0].buttons.map((x) => x.id))
    expect(ids).toEqual([['btn_1', 'btn_2'], ['btn_4', 'btn_3', 'btn_5']])
    expect(layout.buttons.map((b) => b.id)).toEqual(['btn_4', 'btn_3', 'btn_5'])
    expect(normalizeLayout(stored, TEXTS).boards.map((b) => b.pages[0].buttons.map((x) => x.id))).toEqual(ids)
  })

  it('falls back to the first board for an unknown active id', () => {
    const layout = normalizeLayout({ activeBoardId: 'gone', boards: [{ id: 'a' }, { id: 'b' }] }, TEXTS)
    expect(layout.activeBoardId).toBe('a')
  })

  it('gives legacy emoji buttons an icon and places buttons without coordinates in reading order', () => {
    const layout = normalizeLayout({ rows: 2, cols: 2, buttons: [{ id: 'e', emoji: '🎵' }, { id: 'f', icon: 'lucide:x' }, { id: 'g' }] }, TEXTS)
    expect(layout.buttons.map((b) => [b.icon, ...rect(b)])).toEqual([
      ['mdi:button', 0, 0, 3, 3],
      ['lucide:x', 3, 0, 3, 3],
      [undefined, 0, 3, 3, 3],
    ])
  })

  it('treats anything but an object as an empty layout', () => {
    for (const value of [null, 7, 'x', []]) {
      const layout = normalizeLayout(value, TEXTS)
      expect(layout.boards).toHaveLength(1)
      expect(layout.buttons).toEqual([])
    }
  })
})

describe('nearestFreeSpot', () => {
  const placed = [{ x: 0, y: 0, w: 3, h: 3 }]
  it.each([
    ['free already', { x: 3, y: 0 }, { x: 3, y: 0 }],
    ['right next to the taken one', { x: 0, y: 0 }, { x: 3, y: 0 }],
    ['inside the grid', { x: 10, y: 0 }, { x: 9, y: 0 }],
  ])('%s', (_name, near, expected) => {
    expect(nearestFreeSpot({ w: 3, h: 3 }, near, placed, 9, 12)).toEqual(expected)
  })

  it('goes below everything when nothing fits', () => {
    expect(nearestFreeSpot({ w: 3, h: 3 }, { x: 0, y: 0 }, placed, 3, 3)).toEqual({ x: 0, y: 3 })
  })
})

describe('iconData', () => {
  it('holds the shapes of the known icons in use, never image data or unknown ids', () => {
    const layout = normalizeLayout(
      {
        boards: [
          { id: 'a', gridUnit: 3, buttons: [
            { id: '1', icon: 'lucide:copy', x: 0, y: 0 },
            { id: '2', icon: 'data:image/png;base64,AAAA', x: 1, y: 0 },
            { id: '3', icon: 'nope:unknown', toggleConfig: { onIcon: 'mdi:play' }, x: 2, y: 0 },
          ] },
          { id: 'b', gridUnit: 3, buttons: [{ id: '4', icon: 'mdi:pause', x: 0, y: 0 }] },
        ],
      },
      TEXTS,
    )
    const known: Record<string, { body: string; width: number; height: number }> = {
      'lucide:copy': { body: '<c/>', width: 24, height: 24 },
      'mdi:play': { body: '<p/>', width: 0, height: 0 },
      'mdi:pause': { body: '<q/>', width: 20, height: 20 },
    }
    expect(buildIconData(layout, (id) => known[id] ?? null)).toEqual({
      'lucide:copy': { body: '<c/>', width: 24, height: 24 },
      'mdi:play': { body: '<p/>', width: 24, height: 24 },
      'mdi:pause': { body: '<q/>', width: 20, height: 20 },
    })
  })

  it('keeps only the well-formed shapes of a stored layout', () => {
    const shape = { body: '<p/>', width: 24, height: 24 }
    expect(storedIconData({
      'mdi:play': { ...shape, extra: true },
      'mdi:no-body': { width: 24, height: 24 },
      'mdi:text-size': { body: '<p/>', width: '24', height: 24 },
      'mdi:null': null,
    })).toEqual({ 'mdi:play': shape })
    for (const value of [undefined, null, 'text', [shape]]) expect(storedIconData(value)).toEqual({})
  })

  const page = (...icons: unknown[]) => ({ buttons: icons.map((icon, i) => ({ id: `${i}`, icon })) })
  it.each([
    ['the active board\'s first page', { activeBoardId: 'b', boards: [{ id: 'a', pages: [page('mdi:a')] }, { id: 'b', pages: [page('mdi:b1'), page('mdi:b2')] }] }, ['mdi:b1']],
    ['the first board without an active one', { boards: [{ id: 'a', pages: [page('mdi:a')] }] }, ['mdi:a']],
    ['a board of buttons without pages', { boards: [{ id: 'a', ...page('lucide:x') }] }, ['lucide:x']],
    ['a document without boards', { pages: [page('mdi:p')] }, ['mdi:p']],
    ['toggle icons, never pictures or other values', { boards: [{ id: 'a', pages: [{ buttons: [
      { icon: 'mdi:off', toggleConfig: { onIcon: 'mdi:on' } }, { icon: 'data:image/png;base64,AAAA' }, { icon: 7 }, 'junk'] }] }] }, ['mdi:off', 'mdi:on']],
    ['nothing stored', null, []],
  ])('the icons a stored layout opens on: %s', (_, stored, ids) => {
    expect(firstPageIconIds(stored)).toEqual(ids)
  })
})
