import { describe, expect, it } from 'vitest'
import { highlightParts, sameAppList, searchApps, withRecent } from '../../src/button/appSearch'
import { pasteDecision, pasteIntoPath, programFromFileList } from '../../src/button/pathPaste'
import { keyName, manualShortcut, ShortcutRecording, type RecordedKey } from '../../src/button/shortcutRecorder'

type Step = ['down' | 'up' | 'blur', RecordedKey?]

function record(steps: Step[]): string | null {
  const r = new ShortcutRecording()
  for (const [kind, e] of steps) {
    if (kind === 'blur') r.clear()
    else if (kind === 'down') r.down(e!)
    else {
      const done = r.up(e!)
      if (done !== null) return done
    }
  }
  return null
}

const key = (k: string, code?: string, flags: Partial<RecordedKey> = {}): RecordedKey => ({ key: k, code, ...flags })

describe('the shortcut recorder', () => {
  it.each<[string, Step[], string | null]>([
    ['Ctrl, Shift, K', [['down', key('Control')], ['down', key('Shift')], ['down', key('K', 'KeyK', { ctrlKey: true, shiftKey: true })], ['up', key('K', 'KeyK')]], 'Ctrl+Shift+K'],
    ['Shift pressed before Ctrl keeps the press order', [['down', key('Shift')], ['down', key('Control')], ['down', key('A', 'KeyA')], ['up', key('A', 'KeyA')]], 'Shift+Ctrl+A'],
    ['PrintScreen alone, seen only as a key up', [['up', key('PrintScreen', 'PrintScreen')]], 'PrintScreen'],
    ['Alt with PrintScreen', [['down', key('Alt')], ['up', key('PrintScreen', 'PrintScreen', { altKey: true })]], 'Alt+PrintScreen'],
    ['a modifier flagged on the event only', [['down', key('t', 'KeyT', { metaKey: true, ctrlKey: true })], ['up', key('t', 'KeyT')]], 'Ctrl+Win+T'],
    ['modifiers released before any key record nothing', [['down', key('Control')], ['up', key('Control')], ['down', key('x', 'KeyX')], ['up', key('x', 'KeyX')]], 'X'],
    ['losing focus forgets held keys', [['down', key('Control')], ['blur'], ['down', key('F5', 'F5')], ['up', key('F5', 'F5')]], 'F5'],
    ['two keys held together', [['down', key('Control')], ['down', key('a', 'KeyA', { ctrlKey: true })], ['down', key('b', 'KeyB', { ctrlKey: true })], ['up', key('b', 'KeyB')]], 'Ctrl+A+B'],
  ])('%s', (_name, steps, expected) => {
    expect(record(steps)).toBe(expected)
  })

  it.each<[RecordedKey, string]>([
    [key(' ', 'Space'), 'Space'],
    [key('Escape', 'Escape'), 'Esc'],
    [key('q', 'KeyQ'), 'Q'],
    [key('!', 'Digit1', { shiftKey: true }), '1'],
    [key('Ö', 'Semicolon'), ';'],
    [key('?', 'Slash'), '/'],
    [key('~', 'Backquote'), '`'],
    [key('ß', 'IntlRo'), 'SS'],
    [key('ArrowUp', 'ArrowUp'), 'ArrowUp'],
    [key('Tab', 'Tab'), 'Tab'],
  ])('names %j %j', (e, expected) => {
    expect(keyName(e)).toBe(expected)
  })

  it.each<[string[], string, string | null]>([
    [['Shift', 'Ctrl'], 'k', 'Ctrl+Shift+K'],
    [['Win'], '', 'Win'],
    [[], 'F11', 'F11'],
    [[], '  ', null],
  ])('by hand %j with %j gives %j', (mods, finalKey, expected) => {
    expect(manualShortcut(mods as never, finalKey)).toBe(expected)
  })
})

describe('pasting into the program path', () => {
  it.each<[string, unknown]>([
    ['"/usr/bin/gedit"', { kind: 'replace', text: '/usr/bin/gedit' }],
    ['  "/opt/My App/run"  ', { kind: 'replace', text: '/opt/My App/run' }],
    ['/usr/share/applications/org.gnome.Calculator.DESKTOP', { kind: 'resolve', path: '/usr/share/applications/org.gnome.Calculator.DESKTOP' }],
    ['"~/Desktop/firefox.desktop"', { kind: 'resolve', path: '~/Desktop/firefox.desktop' }],
    ['', { kind: 'clipboard' }],
    ['firefox', { kind: 'clipboard' }],
    ['""', { kind: 'clipboard' }],
    ['/usr/bin/vlc --fullscreen', { kind: 'asIs' }],
    ['"/opt/My App/run" --name "two words"', { kind: 'asIs' }],
    ['  "/usr/bin/env" A=1 /opt/a  ', { kind: 'asIs' }],
    ['"/usr/bin/gedit', { kind: 'replace', text: '/usr/bin/gedit' }],
  ])('%j → %j', (text, expected) => {
    expect(pasteDecision(text)).toEqual(expected)
  })

  // What the native side resolves: the programs and desktop entries of a
  // small file system; everything else (documents, folders, a file named
  // like a program but not executable) is refused.
  const programs: Record<string, string> = {
    '/home/u/bin/tool': '/home/u/bin/tool',
    '/home/u/Apps/editor.AppImage': '/home/u/Apps/editor.AppImage',
    '/x/a.desktop': '"/usr/bin/env" A=1 /opt/a',
    '/home/u/link-to-tool': '/home/u/bin/tool',
  }
  const fileSystem = {
    resolveShortcut: async (path: string) => {
      if (path in programs) return programs[path]
      throw new Error('Could not resolve shortcut target')
    },
  }

  it.each<[string[], string | null]>([
    [['/home/u/notes.txt', '/home/u/bin/tool', '/x/a.desktop'], '/home/u/bin/tool'],
    [['/home/u/photo.png', '/home/u/Apps/editor.AppImage'], '/home/u/Apps/editor.AppImage'],
    [['/home/u/Documents', '/home/u/README', '/home/u/run.sh', '/x/a.desktop'], '"/usr/bin/env" A=1 /opt/a'],
    [['/home/u/link-to-tool'], '/home/u/bin/tool'],
    [['/home/u/a.pdf', '/home/u/b.png', '/home/u/Documents'], null],
    [[], null],
  ])('from the copied files %j takes %j', async (files, expected) => {
    expect(await programFromFileList(files, fileSystem)).toBe(expected)
  })

  const commands = (files: string[] | Error, target: string | Error = '/usr/bin/gnome-calculator') => ({
    resolveShortcut: async () => {
      if (target instanceof Error) throw target
      return target
    },
    readClipboardFiles: async () => {
      if (files instanceof Error) throw files
      return files
    },
  })

  it.each<[string, ReturnType<typeof pasteDecision>, ReturnType<typeof commands>, unknown]>([
    ['a desktop entry resolves', { kind: 'resolve', path: '/a.desktop' }, commands([]), { value: '/usr/bin/gnome-calculator', status: 'appPath.resolved', statusMs: 3000 }],
    ['an unreadable desktop entry', { kind: 'resolve', path: '/a.desktop' }, commands([], new Error('no')), { value: null, status: 'appPath.resolveFailed', statusMs: 3000 }],
    ['a copied program', { kind: 'clipboard' }, commands(['/usr/bin/htop'], '/usr/bin/htop'), { value: '/usr/bin/htop', status: 'appPath.pasted', statusMs: 4000 }],
    ['a copied desktop entry', { kind: 'clipboard' }, commands(['/x/calc.desktop']), { value: '/usr/bin/gnome-calculator', status: 'appPath.pasted', statusMs: 4000 }],
    ['nothing useful copied', { kind: 'clipboard' }, commands(['/x/a.txt'], new Error('Could not resolve shortcut target')), { value: null, status: 'appPath.nothingToPaste', statusMs: 4000 }],
    ['an unreadable clipboard', { kind: 'clipboard' }, commands(new Error('Clipboard error')), { value: null, status: 'appPath.clipboardFailed', statusMs: 4000 }],
  ])('%s', async (_name, decision, cmds, expected) => {
    expect(await pasteIntoPath(decision, cmds)).toEqual(expected)
  })
})

describe('the app picker', () => {
  const apps = [
    { name: 'Firefox ESR', path: '/usr/bin/firefox-esr', icon: null, publisher: 'Start Menu' },
    { name: 'LibreOffice Calc', path: '/usr/bin/libreoffice --calc', icon: 'libreoffice-calc', publisher: 'Start Menu' },
    { name: 'Calculator', path: '/usr/bin/gnome-calculator', icon: null, publisher: 'GNOME' },
  ]

  it.each<[string, string]>([
    ['firefx', 'Firefox ESR'],
    ['calclator', 'Calculator'],
    ['gnome', 'Calculator'],
    ['ESR', 'Firefox ESR'],
  ])('a search for %j finds %j first', (query, expected) => {
    expect(searchApps(apps, query)[0]?.app.name).toBe(expected)
  })

  it('finds nothing far from every name', () => {
    expect(searchApps(apps, 'zzzzqqq')).toEqual([])
  })

  it('marks the matched characters', () => {
    const [hit] = searchApps(apps, 'Calculator')
    expect(highlightParts(hit.app.name, hit.name).filter((p) => p.hit).map((p) => p.text).join('')).toContain('Calculator')
  })

  it.each<[Array<[number, number]>, unknown]>([
    [[], [{ text: 'Firefox', hit: false }]],
    [[[0, 1], [4, 4]], [{ text: 'Fi', hit: true }, { text: 're', hit: false }, { text: 'f', hit: true }, { text: 'ox', hit: false }]],
    [[[5, 6]], [{ text: 'Firef', hit: false }, { text: 'ox', hit: true }]],
  ])('splits at %j', (ranges, expected) => {
    expect(highlightParts('Firefox', ranges)).toEqual(expected)
  })

  it('keeps five recent paths, the newest first, without repeats', () => {
    let recents: string[] = []
    for (const p of ['a', 'b', 'c', 'd', 'e', 'f', 'c']) recents = withRecent(recents, p)
    expect(recents).toEqual(['c', 'f', 'e', 'd', 'b'])
  })

  it.each<[number[], number[], boolean]>([
    [[0, 1], [1, 0], true],
    [[0, 1], [0, 1, 2], false],
    [[0, 1], [0, 2], false],
  ])('lists %j and %j are the same: %s', (a, b, expected) => {
    expect(sameAppList(a.map((i) => apps[i]), b.map((i) => apps[i]))).toBe(expected)
  })
})
