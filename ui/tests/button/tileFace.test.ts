import { describe, expect, it } from 'vitest'
import { displayFace, type FaceInputs } from '../../src/button/tileContent'
import {
  autoColour,
  coverSquare,
  fillColour,
  fitLongerSide,
  formatClockDate,
  formatClockTime,
  formatDuration,
  hexLooksValid,
  parseHexColour,
  shadowColour,
} from '../../src/button/tileFace'
import { ICON_TABS } from '../../src/icons/curated'
import { iconsOfTab } from '../../src/icons/iconList'
import type { LayoutButton } from '../../src/layout/types'

describe('the colours of a tile', () => {
  it.each<[string, unknown, string]>([
    ['#ffffff', 'action', '#1c1300'],
    ['#000000', 'action', '#ffffff'],
    ['#fde047', 'toggle', '#1c1300'],
    ['#4f46e5', 'action', '#ffffff'],
    ['red', 'action', '#ffffff'],
    ['#ffffff', 'label', '#ffffff'],
    ['#123456', 'label', '#123456'],
  ])('%s on a %s tile writes in %s', (base, kind, expected) => {
    expect(autoColour(base, kind)).toBe(expected)
  })

  it.each<[string, unknown, string]>([
    ['#102030', 0.5, 'rgba(16, 32, 48, 0.5)'],
    ['#102030', undefined, '#102030'],
    ['tomato', 0.5, 'tomato'],
  ])('%s with opacity %j fills with %s', (base, opacity, expected) => {
    expect(fillColour(base, opacity)).toBe(expected)
  })

  it.each<[string, 'rest' | 'lifted' | 'pressed', string]>([
    ['#102030', 'rest', 'rgba(16, 32, 48, 0.36)'],
    ['#102030', 'lifted', 'rgba(16, 32, 48, 0.45)'],
    ['#102030', 'pressed', 'rgba(16, 32, 48, 0.34)'],
    ['hsl(1,2%,3%)', 'rest', 'rgba(109, 94, 247, 0.36)'],
  ])('%s casts a %s shadow of %s', (base, depth, expected) => {
    expect(shadowColour(base, depth)).toBe(expected)
  })
})

describe('the hex colour field', () => {
  it.each<[string, string | null, boolean]>([
    ['#abc', '#aabbcc', true],
    ['  ABCDEF ', '#abcdef', true],
    ['12ab34', '#12ab34', true],
    ['#ab', null, true],
    ['#', null, true],
    ['#abcd', null, false],
    ['#ggg', null, false],
    ['##abc', null, false],
  ])('%j applies as %j and looks valid while typing: %s', (text, parsed, looksValid) => {
    expect(parseHexColour(text)).toBe(parsed)
    expect(hexLooksValid(text)).toBe(looksValid)
  })
})

describe('uploaded pictures', () => {
  it('a 400 × 200 icon covers the 96 px square, cropped to its centre', () => {
    expect(coverSquare(400, 200, 96)).toEqual({ x: -48, y: 0, w: 192, h: 96 })
    expect(coverSquare(50, 100, 96)).toEqual({ x: 0, y: -48, w: 96, h: 192 })
  })

  it.each<[number, number, { w: number; h: number }]>([
    [1000, 500, { w: 360, h: 180 }],
    [200, 100, { w: 200, h: 100 }],
    [5000, 2, { w: 360, h: 1 }],
  ])('a %i × %i background becomes %j', (w, h, expected) => {
    expect(fitLongerSide(w, h, 360)).toEqual(expected)
  })
})

describe('times on a tile', () => {
  it.each<[number, string]>([
    [3725, '1:02:05'],
    [65, '01:05'],
    [0, '00:00'],
    [3600, '1:00:00'],
    [36_000, '10:00:00'],
  ])('%i s reads %s', (seconds, expected) => {
    expect(formatDuration(seconds)).toBe(expected)
  })

  const at = new Date(2026, 11, 6, 0, 7, 9)
  it.each<[Record<string, unknown>, string]>([
    [{}, '00:07'],
    [{ showSeconds: true }, '00:07:09'],
    [{ hour12: true }, '12:07'],
  ])('a clock with %j reads %s', (options, expected) => {
    expect(formatClockTime(at, options)).toBe(expected)
  })

  it('a clock date is the short weekday with two-digit day and month', () => {
    expect(formatClockDate(at, 'en')).toBe('Sun 06/12')
  })
})

describe('the faces of display kinds', () => {
  const inputs: FaceInputs = {
    metrics: { cpu_percent: 0, ram_percent: 0 },
    phones: [
      { clientId: 'a', deviceName: 'A', status: 'paused', current: { id: '1', name: 'Speaker A' }, outputs: [] },
      { clientId: 'b', deviceName: 'B', status: 'playing', current: { id: '2', name: 'Earbuds' }, outputs: [] },
    ],
    now: new Date(2026, 0, 1, 13, 5, 0),
    locale: 'en',
  }
  const tile = (extra: Record<string, unknown>): LayoutButton => ({ id: 'x', x: 0, y: 0, w: 3, h: 3, label: '', ...extra })

  it.each<[Record<string, unknown>, unknown]>([
    [{ buttonKind: 'monitor', monitorConfig: { metricType: 'ram_percent' } }, { icon: 'mdi:memory', value: '0%', label: 'Monitor' }],
    [{ buttonKind: 'monitor', label: 'CPU' }, { icon: 'mdi:cpu-64-bit', value: '0%', label: 'CPU' }],
    [{ buttonKind: 'counter', counterConfig: { start: 7 } }, { icon: 'lucide:hash', value: '7', label: '' }],
    [{ buttonKind: 'timer', timerConfig: { mode: 'countdown', seconds: 3725 } }, { icon: 'lucide:hourglass', value: '1:02:05', label: '' }],
    [{ buttonKind: 'timer', timerConfig: { mode: 'stopwatch', seconds: 3725 } }, { icon: 'lucide:timer', value: '00:00', label: '' }],
    [{ buttonKind: 'custom', customConfig: { display: 'switch' }, label: 'Fan' }, { icon: 'lucide:power', value: 'OFF', label: 'Fan' }],
    [{ buttonKind: 'custom', customConfig: { display: 'gauge', unit: '°C' }, hideLabel: true, label: 'T' }, { icon: 'lucide:gauge', value: '--°C', label: '' }],
    [{ buttonKind: 'relay' }, { icon: 'mdi:speaker-wireless', value: 'Earbuds', label: 'Remote speaker' }],
    [{ buttonKind: 'relay', relayConfig: { showOutputName: false } }, { icon: 'mdi:speaker-wireless', value: '', label: 'Remote speaker' }],
    [{ buttonKind: 'action' }, null],
  ])('%j', (extra, expected) => {
    const face = displayFace(tile(extra), inputs)
    if (expected === null) expect(face).toBeNull()
    else expect(face).toMatchObject(expected as object)
  })

  it('a relay with no pad playing names the first pad, and none without pads', () => {
    expect(displayFace(tile({ buttonKind: 'relay' }), { ...inputs, phones: [inputs.phones[0]] })?.value).toBe('Speaker A')
    expect(displayFace(tile({ buttonKind: 'relay' }), { ...inputs, phones: [] })?.value).toBe('--')
  })

  it('a clock shows the date only when asked', () => {
    expect(displayFace(tile({ buttonKind: 'clock', clockConfig: { showDate: true } }), inputs)).toMatchObject({ value: '13:05', date: 'Thu 01/01' })
    expect(displayFace(tile({ buttonKind: 'clock' }), inputs)?.date).toBeUndefined()
  })
})

describe('the icon picker lists', () => {
  const mdiSet = Array.from({ length: 500 }, (_, i) => `mdi:arrow-${i}`).concat(['mdi:home', 'mdi:Arrow-Up-Bold'])

  it('the curated icons while the search is empty', () => {
    expect(iconsOfTab(ICON_TABS[0], '  ', mdiSet).slice(0, 2)).toEqual(['mdi:play', 'mdi:pause'])
    expect(ICON_TABS.map((t) => t.curated.length)).toEqual([100, 97, 95, 79])
  })

  it('a search reaches the whole set, at most 200, ignoring case', () => {
    const found = iconsOfTab(ICON_TABS[0], 'ARROW', mdiSet)
    expect(found).toHaveLength(200)
    expect(found.every((id) => id.toLowerCase().includes('arrow'))).toBe(true)
    expect(iconsOfTab(ICON_TABS[0], 'up-bold', mdiSet)).toEqual(['mdi:Arrow-Up-Bold'])
  })

  it('filters the curated list when the set is not there, and always for brands', () => {
    expect(iconsOfTab(ICON_TABS[0], 'chevron', [])).toEqual(['mdi:chevron-left', 'mdi:chevron-right', 'mdi:chevron-up', 'mdi:chevron-down'])
    expect(iconsOfTab(ICON_TABS[3], 'micro', ['simple-icons:microbit'])).toEqual([
      'simple-icons:microsoftteams',
      'simple-icons:microsoftedge',
      'simple-icons:microsoftoffice',
      'simple-icons:microsoftexcel',
      'simple-icons:microsoftword',
      'simple-icons:microsoftpowerpoint',
    ])
  })
})
