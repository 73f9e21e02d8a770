import { describe, expect, it } from 'vitest'
import { sanitizeAction, sanitizeButton, sanitizeStep } from '../../src/button/record'
import { checkLinkUrl } from '../../src/button/linkUrl'
import { defaultKindConfig, KIND_CONFIG_KEYS, type ButtonKind } from '../../src/button/kinds'
import { readLayoutFile } from '../../src/layout/importLayout'
import { TEXTS } from '../layout/texts'

const env = { now: 1_700_000_000_000 }
const PNG = 'data:image/png;base64,iVBORw0KGgo='

// The sanitised button of a record whose other keys are valid.
function clean(extra: Record<string, unknown>, index = 0) {
  return sanitizeButton({ id: 'b', label: 'L', icon: 'mdi:play', backgroundColor: '#123456', ...extra }, index, env)
}

describe('button record: the base keys', () => {
  it('fills what a bare record lacks from its place in the list', () => {
    expect(sanitizeButton({}, 4, env)).toEqual({
      id: 'btn_1700000000000_4',
      label: 'Button 5',
      icon: 'mdi:button',
      backgroundColor: '#1e293b',
      actionType: 'shortcut',
      buttonKind: 'action',
    })
  })

  it.each<[string, unknown, unknown]>([
    ['an empty id', { id: '' }, { id: 'btn_1700000000000_0' }],
    ['an empty label is kept', { label: '' }, { label: '' }],
    ['a number label', { label: 7 }, { label: 'Button 1' }],
    ['an unknown action type', { actionType: 'macro' }, { actionType: 'shortcut' }],
    ['an unknown kind', { buttonKind: 'knob' }, { buttonKind: 'action' }],
    ['a colour that is not a text', { backgroundColor: 5 }, { backgroundColor: '#1e293b' }],
  ])('%s', (_name, extra, expected) => {
    expect(clean(extra as Record<string, unknown>)).toMatchObject(expected as object)
  })

  it.each<[unknown, string]>([
    ['  lucide:play  ', 'lucide:play'],
    [PNG, PNG],
    ['data:image/webp;base64,AAAA', 'data:image/webp;base64,AAAA'],
    ['data:image/svg+xml;base64,PHN2Zz4=', 'mdi:button'],
    ['data:image/png;base64,<script>', 'mdi:button'],
    ['https://evil.example/x.png', 'mdi:button'],
    ['JavaScript:alert(1)', 'mdi:button'],
    [42, 'mdi:button'],
    [undefined, 'mdi:button'],
  ])('icon %j becomes %j', (icon, expected) => {
    expect(clean({ icon }).icon).toBe(expected)
  })

  it('drops keys it does not know, the legacy emoji included', () => {
    const b = clean({ emoji: '🎵', onclick: 'x', __proto__x: 1, extra: { a: 1 } })
    expect(Object.keys(b)).toEqual(['id', 'label', 'icon', 'backgroundColor', 'actionType', 'buttonKind'])
  })

  it('keeps the action texts only when they are texts', () => {
    const b = clean({ shortcutValue: 'Ctrl+K', mediaAction: 3, appPath: '/usr/bin/gedit', commandValue: '', boardId: 'b2', textValue: null, pageId: 'p' })
    expect(b).toMatchObject({ shortcutValue: 'Ctrl+K', appPath: '/usr/bin/gedit', commandValue: '', boardId: 'b2', pageId: 'p' })
    expect(b).not.toHaveProperty('mediaAction')
    expect(b).not.toHaveProperty('textValue')
  })
})

describe('button record: links', () => {
  it.each<[unknown, string | undefined]>([
    ['https://Example.com/a b', 'https://example.com/a%20b'],
    ['  http://host:8080  ', 'http://host:8080/'],
    ['https://user:pw@example.com/', undefined],
    ['https://user@example.com/', undefined],
    ['ftp://example.com/', undefined],
    ['javascript:alert(1)', undefined],
    ['example.com', undefined],
    ['', undefined],
    [5, undefined],
  ])('%j is stored as %j', (linkUrl, expected) => {
    expect(clean({ linkUrl }).linkUrl).toBe(expected)
  })

  it.each<[string, string]>([
    ['', 'empty'],
    ['   ', 'empty'],
    ['mailto:a@b.c', 'scheme'],
    ['https://a:b@c.d', 'hasCredentials'],
    ['http://', 'invalid'],
    ['not a url', 'invalid'],
  ])('the editor tells why %j is refused: %s', (text, reason) => {
    expect(checkLinkUrl(text)).toEqual({ ok: false, reason })
  })

  it('a valid one names its host', () => {
    expect(checkLinkUrl('https://www.Example.org/p?q=1')).toEqual({ ok: true, url: 'https://www.example.org/p?q=1', host: 'www.example.org' })
  })
})

describe('button record: the settings of each kind', () => {
  it.each<[string, string, unknown, unknown]>([
    ['monitor', 'monitorConfig', undefined, { metricType: 'cpu_percent', intervalMs: 5000 }],
    ['monitor', 'monitorConfig', { metricType: 'ram_percent', intervalMs: 1000 }, { metricType: 'ram_percent', intervalMs: 1000 }],
    ['monitor', 'monitorConfig', { metricType: 'gpu', intervalMs: 999 }, { metricType: 'cpu_percent', intervalMs: 5000 }],
    ['slider', 'sliderConfig', {}, { min: 0, max: 100, step: 1 }],
    ['slider', 'sliderConfig', { min: 10, max: 5, step: 0, initial: 50 }, { min: 10, max: 110, step: 1, initial: 50 }],
    ['slider', 'sliderConfig', { min: -5, max: 5, step: 0.5, initial: 9 }, { min: -5, max: 5, step: 0.5, initial: 5 }],
    ['slider', 'sliderConfig', { min: 'a', initial: '3' }, { min: 0, max: 100, step: 1 }],
    ['toggle', 'toggleConfig', { onLabel: 'On', onIcon: 'https://x/y', onColor: '#16a34a', offAction: { actionType: 'nope' } }, { onLabel: 'On', onIcon: 'mdi:button', onColor: '#16a34a' }],
    ['toggle', 'toggleConfig', { offAction: { actionType: 'shortcut', shortcutValue: 'Ctrl+M', x: 1 } }, { offAction: { actionType: 'shortcut', shortcutValue: 'Ctrl+M' } }],
    ['counter', 'counterConfig', { start: 5, step: 0, runAction: 'yes' }, { start: 5, step: 1 }],
    ['counter', 'counterConfig', { start: 'x', step: -2, runAction: true }, { start: 0, step: -2, runAction: true }],
    ['timer', 'timerConfig', { mode: 'countdown', seconds: 65.9, runAction: true }, { mode: 'countdown', seconds: 65, runAction: true }],
    ['timer', 'timerConfig', { mode: 'lap', seconds: 0.5 }, { mode: 'stopwatch', seconds: 300 }],
    ['clock', 'clockConfig', { hour12: true, showSeconds: 1, showDate: 'true' }, { hour12: true, showSeconds: false, showDate: false }],
    ['custom', 'customConfig', undefined, { display: 'text', intervalMs: 2000, min: 0, max: 100, step: 1 }],
    ['custom', 'customConfig', { display: 'gauge', intervalMs: 100, min: 5, max: 5, step: 0.0001, unit: '°C per hour' }, { display: 'gauge', intervalMs: 500, min: 5, max: 6, step: 1, unit: '°C per h' }],
    ['custom', 'customConfig', { display: 'chart', intervalMs: 1e9, min: 150 }, { display: 'text', intervalMs: 3_600_000, min: 150, max: 151, step: 1 }],
    ['custom', 'customConfig', { readCommand: '  ', writeCommand: 'echo {value}', onCommand: 'x'.repeat(2100) }, { display: 'text', intervalMs: 2000, min: 0, max: 100, step: 1, writeCommand: 'echo {value}', onCommand: 'x'.repeat(2000) }],
    ['relay', 'relayConfig', { data: 'video', direction: 'toPc', onOutputLost: 'pause', showOutputName: true }, { data: 'audio', direction: 'toPhone' }],
    ['relay', 'relayConfig', { onOutputLost: 'switch', showOutputName: false }, { data: 'audio', direction: 'toPhone', onOutputLost: 'switch', showOutputName: false }],
  ])('%s %s from %j', (buttonKind, key, config, expected) => {
    expect(clean({ buttonKind, [key]: config })[key]).toEqual(expected)
  })

  it('keeps only the settings of its own kind', () => {
    const b = clean({ buttonKind: 'counter', counterConfig: { start: 1 }, sliderConfig: { min: 0 }, relayConfig: {} })
    expect(b.counterConfig).toEqual({ start: 1, step: 1 })
    expect(b).not.toHaveProperty('sliderConfig')
    expect(b).not.toHaveProperty('relayConfig')
  })
})

describe('button record: style, geometry and the rest', () => {
  it.each<[string, unknown, unknown]>([
    ['iconSizing', 'cover', 'cover'],
    ['iconSizing', 'stretch', undefined],
    ['cornerRadius', 40, 32],
    ['cornerRadius', -1, 0],
    ['cornerRadius', '8', undefined],
    ['bgOpacity', 0.1, 0.3],
    ['bgOpacity', 0.75, 0.75],
    ['contentScale', 3, 2],
    ['contentScale', 0.2, 0.5],
    ['iconColor', '#A1b2C3', '#A1b2C3'],
    ['iconColor', '#abc', undefined],
    ['textColor', 'red', undefined],
    ['bgImage', PNG, PNG],
    ['bgImage', 'data:text/html;base64,PGI+', undefined],
    ['hideLabel', true, true],
    ['hideLabel', 'true', undefined],
    ['note', 'n'.repeat(301), 'n'.repeat(300)],
    ['x', 2.9, 2],
    ['x', -3, 0],
    ['y', 'top', undefined],
    ['w', 3.5, 3],
    ['w', 0.5, undefined],
    ['h', -2, undefined],
  ])('%s %j becomes %j', (key, value, expected) => {
    expect(clean({ [key]: value })[key]).toEqual(expected)
  })

  it('cuts a note by characters, not halves of them', () => {
    expect(clean({ note: '😀'.repeat(301) }).note).toBe('😀'.repeat(300))
  })

  it('keeps a long-press action only when it names a known type, with its own keys', () => {
    expect(clean({ holdAction: { actionType: 'link', linkUrl: 'https://a.b', label: 'x', delayMs: 4 } }).holdAction).toEqual({
      actionType: 'link',
      linkUrl: 'https://a.b/',
    })
    expect(clean({ holdAction: { actionType: 'reboot' } })).not.toHaveProperty('holdAction')
    expect(clean({ holdAction: 'shortcut' })).not.toHaveProperty('holdAction')
  })

  it.each<[unknown, unknown]>([
    [[{ actionType: 'shortcut', shortcutValue: 'A', delayMs: 250 }], [{ actionType: 'shortcut', shortcutValue: 'A', delayMs: 250 }]],
    [[{ actionType: 'text', delayMs: -5 }, { actionType: 'x' }, 3, { actionType: 'media', delayMs: '9' }], [{ actionType: 'text', delayMs: 0 }, { actionType: 'media', delayMs: 0 }]],
    [[{ actionType: 'bogus' }], undefined],
    [[], undefined],
    [{ actionType: 'text' }, undefined],
  ])('steps %j become %j', (steps, expected) => {
    expect(clean({ steps }).steps).toEqual(expected)
  })

  it('an action and a step are told apart by the delay', () => {
    expect(sanitizeAction({ actionType: 'page', pageId: 'p2', delayMs: 3 })).toEqual({ actionType: 'page', pageId: 'p2' })
    expect(sanitizeStep({ actionType: 'page', pageId: 'p2' })).toEqual({ actionType: 'page', pageId: 'p2', delayMs: 0 })
  })
})

describe('importing a layout file sanitises every button', () => {
  const hostile = { id: 'h', label: 'H', icon: 'javascript:alert(1)', linkUrl: 'https://u:p@x.y', onmouseover: 'x', backgroundColor: '#000000' }

  it('of the top-level list, of pages and of every board', () => {
    const file = {
      rows: 3,
      cols: 4,
      buttons: [hostile, 'not a button'],
      boards: [
        { id: 'b1', gridUnit: 3, rows: 9, cols: 12, pages: [{ id: 'p1', name: 'P', buttons: [hostile] }] },
        { id: 'b2', gridUnit: 3, rows: 9, cols: 12, pages: [{ id: 'p2', name: 'Q', buttons: [{ ...hostile, id: '', x: 3, y: 0, w: 3, h: 3 }] }] },
      ],
    }
    const result = readLayoutFile(JSON.stringify(file), { texts: TEXTS, now: env.now })
    if (!result.ok) throw new Error('import failed')
    const all = result.layout.boards.flatMap((b) => b.pages.flatMap((p) => p.buttons))
    expect(all).toHaveLength(2)
    for (const b of all) {
      expect(b.icon).toBe('mdi:button')
      expect(b).not.toHaveProperty('linkUrl')
      expect(b).not.toHaveProperty('onmouseover')
    }
    expect(all[1].id).toBe('btn_1700000000000_0')
  })

  it('of a file without boards', () => {
    const result = readLayoutFile(JSON.stringify({ rows: 1, cols: 2, buttons: [{ ...hostile, note: 'x'.repeat(400) }] }), { texts: TEXTS, now: env.now })
    if (!result.ok) throw new Error('import failed')
    const [b] = result.layout.pages[0].buttons
    expect(b.icon).toBe('mdi:button')
    expect((b.note as string).length).toBe(300)
  })
})

describe('the settings a kind starts with pass the rules unchanged', () => {
  it.each(Object.entries(KIND_CONFIG_KEYS))('%s', (kind, key) => {
    const start = defaultKindConfig(kind as ButtonKind)
    const b = clean({ buttonKind: kind, [key]: start })
    if (kind === 'clock') expect(b[key]).toEqual({ hour12: false, showSeconds: false, showDate: false })
    else expect(b[key]).toEqual(start)
  })
})
