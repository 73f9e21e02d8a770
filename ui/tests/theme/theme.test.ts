import { afterEach, describe, expect, it } from 'vitest'
import { mixTowards, rgba } from '../../src/theme/color'
import { brandVariables, clampModeColor, initColorState, setBoardAccent, surfaceVariables } from '../../src/theme/colorEngine'
import { minimumWindowSize } from '../../src/theme/uiScale'
import { isBlockedBrowserKey } from '../../src/shell/pageGuards'

describe('window minimum for a text size', () => {
  it.each([
    [1, null, { width: 1172, height: 626 }],
    [1.25, { width: 2560, height: 1440 }, { width: 1465, height: 782.5 }],
    [1.6, { width: 1366, height: 768 }, { width: 1229.4, height: 691.2 }],
  ])('factor %s on %j', (factor, monitor, expected) => {
    expect(minimumWindowSize(factor, monitor)).toEqual(expected)
  })
})

describe('colours', () => {
  it('mixes channels towards black or white', () => {
    expect(mixTowards('#121320', 'white', 0.04)).toBe('#1b1c29')
    expect(mixTowards('#6d5ef7', 'black', 0.18)).toBe('#594dcb')
    expect(rgba('#6d5ef7', 0.12)).toBe('rgba(109, 94, 247, 0.12)')
  })

  it.each([
    ['dark', 'bg', '#ffffff', '#383838'],
    ['dark', 'bg', '#121320', '#121320'],
    ['light', 'tint', '#6D5EF7', '#6d5ef7'],
    ['light', 'bg', 'red', null],
  ] as const)('clamps a stored %s %s of %s', (mode, name, value, expected) => {
    expect(clampModeColor(mode, name, value)).toBe(expected)
  })

  it('derives the surface and brand variables', () => {
    expect(surfaceVariables('light', '#f4f4f9')['--surface-hover']).toBe(mixTowards('#f4f4f9', 'black', 0.012))
    expect(brandVariables('#2563eb')).toEqual({
      '--brand': '#2563eb',
      '--brand-strong': mixTowards('#2563eb', 'black', 0.18),
      '--brand-soft': 'rgba(37, 99, 235, 0.12)',
      '--brand-ring': 'rgba(37, 99, 235, 0.32)',
    })
  })

  afterEach(() => localStorage.clear())

  it('lets the board accent win over the mode tint, and drops it again', () => {
    localStorage.setItem('vl-mode', 'dark')
    localStorage.setItem('vl-app-colors', JSON.stringify({ dark: { tint: '#8474ff', bg: 'nonsense' } }))
    initColorState()
    const root = document.documentElement.style
    expect(root.getPropertyValue('--brand')).toBe('#8474ff')
    expect(root.getPropertyValue('--bg')).toBe('')
    setBoardAccent('#e11d48')
    expect(root.getPropertyValue('--brand')).toBe('#e11d48')
    setBoardAccent(null)
    expect(root.getPropertyValue('--brand')).toBe('#8474ff')
  })
})

describe('browser keys the page cancels', () => {
  const key = (k: string, mods: Partial<{ ctrlKey: boolean; metaKey: boolean; shiftKey: boolean }> = {}) => ({
    key: k, ctrlKey: false, metaKey: false, shiftKey: false, ...mods,
  })
  it.each<[ReturnType<typeof key>, boolean]>([
    [key('F5'), true],
    [key('F12'), true],
    [key('r', { ctrlKey: true }), true],
    [key('S', { metaKey: true }), true],
    [key('I', { ctrlKey: true, shiftKey: true }), true],
    [key('c', { ctrlKey: true, shiftKey: true }), true],
    [key('c', { ctrlKey: true }), false],
    [key('v', { ctrlKey: true }), false],
    // Shift or not: Ctrl+Shift+R reloads past the cache, Ctrl+Shift+O opens bookmarks.
    ...['R', 'P', 'S', 'F', 'U', 'G', 'O', 'J'].map((k): [ReturnType<typeof key>, boolean] => [key(k, { ctrlKey: true, shiftKey: true }), true]),
    [key('V', { ctrlKey: true, shiftKey: true }), false],
    [key('r'), false],
  ])('%j → %s', (event, blocked) => {
    expect(isBlockedBrowserKey(event)).toBe(blocked)
  })
})
