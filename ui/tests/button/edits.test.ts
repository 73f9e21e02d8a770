import { describe, expect, it } from 'vitest'
import {
  addStep,
  chooseSoundFile,
  chooseTile,
  hasAction,
  highlightedTile,
  moveStep,
  offersHoldAction,
  offersSteps,
  pickMedia,
  removeStep,
  setKind,
  setStepsOn,
  setTextMode,
} from '../../src/button/edits'
import { allowedKinds } from '../../src/button/kinds'
import type { LayoutButton } from '../../src/layout/types'

// Translation as the page would give it, visible in the record.
const key = (k: string) => `[${k}]`

const button = (extra: Record<string, unknown> = {}): LayoutButton => ({
  id: 'b',
  label: 'Button 3',
  icon: 'mdi:button',
  backgroundColor: '#4f46e5',
  buttonKind: 'action',
  actionType: 'shortcut',
  x: 0,
  y: 0,
  w: 1,
  h: 1,
  ...extra,
})

describe('setting a kind', () => {
  it.each<[string, string, unknown]>([
    ['monitor', 'monitorConfig', { metricType: 'cpu_percent', intervalMs: 5000 }],
    ['slider', 'sliderConfig', { min: 0, max: 100, step: 1 }],
    ['toggle', 'toggleConfig', { onColor: '#16a34a' }],
    ['counter', 'counterConfig', { start: 0, step: 1 }],
    ['timer', 'timerConfig', { mode: 'stopwatch', seconds: 300 }],
    ['clock', 'clockConfig', { showSeconds: false }],
    ['custom', 'customConfig', { display: 'text', intervalMs: 2000, min: 0, max: 100, step: 1 }],
    ['relay', 'relayConfig', { data: 'audio', direction: 'toPhone' }],
  ])('%s starts with its defaults', (kind, key, expected) => {
    const b = button()
    setKind(b, kind as never)
    expect(b.buttonKind).toBe(kind)
    expect(b[key]).toEqual(expected)
  })

  it('keeps the settings the kind already has and drops those of others', () => {
    const b = button({ sliderConfig: { min: 5, max: 9, step: 2 }, counterConfig: { start: 1, step: 1 } })
    setKind(b, 'slider')
    expect(b.sliderConfig).toEqual({ min: 5, max: 9, step: 2 })
    expect(b).not.toHaveProperty('counterConfig')
  })

  it('a relay that leaves and comes back starts from the defaults again', () => {
    const b = button()
    setKind(b, 'relay')
    b.relayConfig = { data: 'audio', direction: 'toPhone', onOutputLost: 'switch' }
    setKind(b, 'action')
    expect(b).not.toHaveProperty('relayConfig')
    setKind(b, 'relay')
    expect(b.relayConfig).toEqual({ data: 'audio', direction: 'toPhone' })
  })

  it.each<[unknown, string]>([
    ['', 'Remote speaker'],
    ['Button 12', 'Remote speaker'],
    [undefined, 'Remote speaker'],
    ['Button', 'Button'],
    ['Speakers', 'Speakers'],
  ])('a relay labelled %j is labelled %j', (label, expected) => {
    const b = button({ label })
    setKind(b, 'relay')
    expect(b.label).toBe(expected)
  })

  it('a kind without a long press drops the long-press action', () => {
    const withHold = () => button({ holdAction: { actionType: 'shortcut', shortcutValue: '' } })
    const toggle = withHold()
    setKind(toggle, 'toggle')
    expect(toggle.holdAction).toBeDefined()
    const clock = withHold()
    setKind(clock, 'clock')
    expect(clock).not.toHaveProperty('holdAction')
  })
})

describe('the function picker', () => {
  it.each<[Record<string, unknown>, string, string]>([
    [{}, 'shortcut', 'shortcut'],
    [{ buttonKind: 'clock' }, 'shortcut', 'clock'],
    [{ buttonKind: 'label' }, 'text', 'label'],
    [{}, 'text', 'label'],
    [{ buttonKind: 'toggle' }, 'command', 'command'],
  ])('%j with the tab %s highlights %s', (extra, tab, expected) => {
    expect(highlightedTile(button(extra), tab)).toBe(expected)
  })

  it('does nothing for the highlighted tile, "label" while typing text included', () => {
    const b = button()
    expect(chooseTile(b, 'shortcut', 'shortcut', key)).toBeNull()
    expect(chooseTile(b, 'label', 'text', key)).toBeNull()
    expect(b.buttonKind).toBe('action')
  })

  it('a display kind sets the kind and keeps the tab', () => {
    const b = button()
    expect(chooseTile(b, 'timer', 'shortcut', key)).toBe('shortcut')
    expect(b.buttonKind).toBe('timer')
  })

  it('an action type turns a display kind back into a plain button', () => {
    const b = button({ buttonKind: 'monitor', monitorConfig: {} })
    expect(chooseTile(b, 'link', 'shortcut', key)).toBe('link')
    expect(b.buttonKind).toBe('action')
    expect(b).not.toHaveProperty('monitorConfig')
  })

  it.each<[string, string, string]>([
    ['toggle', 'command', 'toggle'],
    ['toggle', 'app', 'action'],
    ['slider', 'link', 'slider'],
    ['slider', 'shortcut', 'action'],
  ])('a %s choosing %s becomes %s', (kind, tile, expected) => {
    const b = button({ buttonKind: kind })
    chooseTile(b, tile, 'command', key)
    expect(b.buttonKind).toBe(expected)
  })

  it('choosing the clipboard picks the pool unless a clipboard action is set', () => {
    const b = button({ mediaAction: 'next' })
    chooseTile(b, 'clip', 'shortcut', key)
    expect([b.mediaAction, b.icon, b.label]).toEqual(['pool', 'lucide:clipboard-list', '[editor.clipAction.pool]'])
    const grab = button({ mediaAction: 'grab' })
    chooseTile(grab, 'clip', 'shortcut', key)
    expect(grab.mediaAction).toBe('grab')
  })

  it('the text switch moves between a heading and typing text', () => {
    const b = button()
    expect(setTextMode(b, 'label', 'text')).toBe('text')
    expect(b.buttonKind).toBe('label')
    expect(setTextMode(b, 'text', 'text')).toBe('text')
    expect(b.buttonKind).toBe('action')
  })

  it.each<[string, unknown, string[]]>([
    ['shortcut', undefined, ['action', 'toggle']],
    ['media', 'set_volume', ['slider']],
    ['media', 'mute', ['action', 'toggle']],
    ['media', 'next', ['action']],
    ['command', undefined, ['action', 'toggle', 'slider']],
    ['link', undefined, ['action', 'slider']],
    ['sound', undefined, ['action']],
  ])('%s (%s) allows %j', (type, media, expected) => {
    expect(allowedKinds(type, media)).toEqual(expected)
  })
})

describe('media choices', () => {
  it('the volume slider makes a slider that sends the value; "next" turns it back', () => {
    const b = button()
    pickMedia(b, 'set_volume', 'Volume slider')
    expect(b).toMatchObject({ buttonKind: 'slider', commandValue: '{value}', sliderConfig: { min: 0, max: 100, step: 1 }, icon: 'velmora:volume-slider' })
    pickMedia(b, 'next', 'Next track')
    expect(b).toMatchObject({ buttonKind: 'action', mediaAction: 'next', label: 'Next track', icon: 'lucide:skip-forward' })
    expect(b).not.toHaveProperty('commandValue')
    expect(b).not.toHaveProperty('sliderConfig')
  })

  it('keeps a command of its own when leaving the volume slider', () => {
    const b = button({ mediaAction: 'set_volume', commandValue: 'amixer set Master {value}%' })
    pickMedia(b, 'mute', 'Mute')
    expect(b.commandValue).toBe('amixer set Master {value}%')
  })
})

describe('what a button offers', () => {
  it.each<[Record<string, unknown>, boolean]>([
    [{}, true],
    [{ buttonKind: 'toggle' }, true],
    [{ buttonKind: 'monitor' }, false],
    [{ buttonKind: 'relay' }, false],
    [{ buttonKind: 'counter', counterConfig: { start: 0, step: 1 } }, false],
    [{ buttonKind: 'counter', counterConfig: { runAction: true } }, true],
    [{ buttonKind: 'timer', timerConfig: { mode: 'stopwatch', runAction: true } }, false],
    [{ buttonKind: 'timer', timerConfig: { mode: 'countdown', runAction: true } }, true],
  ])('%j has an action: %s', (extra, expected) => {
    expect(hasAction(button(extra))).toBe(expected)
  })

  it.each<[string, string, boolean]>([
    ['action', 'shortcut', true],
    ['slider', 'command', true],
    ['action', 'sound', false],
    ['counter', 'shortcut', false],
  ])('a %s on tab %s offers a long press: %s', (kind, tab, expected) => {
    expect(offersHoldAction(button({ buttonKind: kind }), tab)).toBe(expected)
  })

  it.each<[Record<string, unknown>, string, boolean]>([
    [{}, 'shortcut', true],
    [{}, 'clip', false],
    [{}, 'page', false],
    [{ steps: [{ actionType: 'text', delayMs: 0 }] }, 'page', true],
    [{ buttonKind: 'clock' }, 'shortcut', false],
  ])('%j on tab %s offers steps: %s', (extra, tab, expected) => {
    expect(offersSteps(button(extra), tab)).toBe(expected)
  })
})

describe('steps', () => {
  it('are turned on with one step, added, reordered and removed to nothing', () => {
    const b = button()
    setStepsOn(b, true)
    expect(b.steps).toEqual([{ actionType: 'shortcut', shortcutValue: '', delayMs: 0 }])
    addStep(b)
    expect(b.steps).toEqual([
      { actionType: 'shortcut', shortcutValue: '', delayMs: 0 },
      { actionType: 'shortcut', shortcutValue: '', delayMs: 300 },
    ])
    ;(b.steps as Record<string, unknown>[])[0].shortcutValue = 'A'
    moveStep(b, 0, 1)
    expect((b.steps as Record<string, unknown>[]).map((s) => s.shortcutValue)).toEqual(['', 'A'])
    moveStep(b, 1, 1)
    expect((b.steps as Record<string, unknown>[]).map((s) => s.shortcutValue)).toEqual(['', 'A'])
    removeStep(b, 0)
    removeStep(b, 0)
    expect(b).not.toHaveProperty('steps')
  })

  it('are removed by the switch', () => {
    const b = button({ steps: [{ actionType: 'text', delayMs: 0 }] })
    setStepsOn(b, false)
    expect(b).not.toHaveProperty('steps')
  })
})

describe('a chosen sound file', () => {
  it.each<[unknown, string, string]>([
    ['Button 4', '/home/u/Sounds/air horn.mp3', 'air horn'],
    ['', '/tmp/a.b.wav', 'a.b'],
    ['Horn', '/tmp/x.ogg', 'Horn'],
    ['Button 1', '/tmp/.hidden', '.hidden'],
  ])('labels %j from %s as %j', (label, path, expected) => {
    const b = button({ label })
    chooseSoundFile(b, path)
    expect([b.appPath, b.label]).toEqual([path, expected])
  })
})
