import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { setLocale } from '../../src/i18n'
import { normalizeLayout } from '../../src/layout/normalize'
import type { Layout } from '../../src/layout/types'
import { colorState, setMode } from '../../src/theme/colorEngine'
import { useLayoutStore } from '../../src/stores/layout'
import { useToastStore } from '../../src/stores/toast'
import { FakeBridge, removeBridge, settle } from '../fakeBridge'
import { TEXTS } from '../layout/texts'
import { loadSetsOnDemand } from '../../src/icons/onDemand'
import { fakeIconSet } from '../fakeIconSet'

function twoBoards(): Layout {
  return normalizeLayout(
    {
      activeBoardId: 'a',
      boards: [
        { id: 'a', name: 'A', gridUnit: 3, accentColor: '#111111', buttons: [{ id: 'a1', x: 0, y: 0, w: 3, h: 3 }] },
        { id: 'b', name: 'B', gridUnit: 3, theme: 'light', accentColor: '#222222', buttons: [{ id: 'b1', x: 0, y: 0, w: 3, h: 3 }] },
      ],
    },
    TEXTS,
  )
}

function stored(key: string): Layout | null {
  const text = localStorage.getItem(key)
  return text == null ? null : (JSON.parse(text) as Layout)
}

let bridge: FakeBridge

beforeEach(() => {
  localStorage.clear()
  setLocale('en')
  setActivePinia(createPinia())
  bridge = new FakeBridge().install()
})
afterEach(removeBridge)

// The pads draw from the shapes a pushed layout carries, so a push waits for
// the icons whose set has not been loaded yet, unless the layout already
// carries their shape.
describe('icon shapes in a pushed layout', () => {
  function storedWithIcon(icon: string, iconData: Layout['iconData'] = {}): void {
    const layout = twoBoards()
    layout.boards[1].pages[0].buttons[0].icon = icon
    localStorage.setItem('local_layout', JSON.stringify({ ...layout, iconData }))
  }

  it('loads a shape the layout lacks before the start push', async () => {
    const { set, imported } = fakeIconSet('od1')
    loadSetsOnDemand({ od1: set })
    storedWithIcon('od1:top')
    useLayoutStore()
    await settle()
    expect(imported).toEqual([2])
    const [sent] = bridge.callsOf('save_layout_config')
    expect((sent.layout as Layout).iconData).toEqual({ 'od1:top': { body: '<path d="T"/>', width: 24, height: 24 } })
  })

  it('pushes the shape the layout carries for an icon not loaded yet, loading nothing', async () => {
    const { set, imported } = fakeIconSet('od2')
    loadSetsOnDemand({ od2: set })
    const kept = { 'od2:alpha': { body: '<path d="kept"/>', width: 24, height: 24 } }
    storedWithIcon('od2:alpha', kept)
    useLayoutStore()
    await settle()
    expect(bridge.callsOf('save_layout_config')).toHaveLength(1)
    expect((bridge.callsOf('save_layout_config')[0].layout as Layout).iconData).toEqual(kept)
    expect(imported).toEqual([])
  })

  it('waits for the shape of a newly chosen icon before a save is sent', async () => {
    const { set } = fakeIconSet('od3')
    loadSetsOnDemand({ od3: set })
    const store = useLayoutStore()
    await settle()
    const next = JSON.parse(JSON.stringify(store.layout)) as Layout
    next.pages[0].buttons[0].icon = 'od3:tri'
    store.updateLayout(next)
    expect(await store.saveLayout()).toBe(true)
    const sent = bridge.callsOf('save_layout_config').at(-1)!
    expect((sent.layout as Layout).iconData['od3:tri']).toEqual({ body: '<path d="M"/>', width: 24, height: 24 })
  })
})

describe('layout store at start', () => {
  it('shows the default layout on an empty storage and sends it to the native side', async () => {
    const store = useLayoutStore()
    await settle()
    expect(store.currentButtons).toHaveLength(9)
    expect(store.dirty).toBe(false)
    const sent = bridge.callsOf('save_layout_config')
    expect(sent).toHaveLength(1)
    const layout = sent[0].layout as Layout
    expect(layout.boards[0].name).toBe('Main board')
    expect(Object.keys(layout.iconData)).toEqual([])
  })

  it('prefers the saved copy, and a pending draft over it without sending anything', async () => {
    localStorage.setItem('local_layout', JSON.stringify(twoBoards()))
    const draft = twoBoards()
    draft.boards[0].name = 'Edited'
    localStorage.setItem('local_layout_draft', JSON.stringify(draft))
    const store = useLayoutStore()
    await settle()
    expect(store.activeBoard?.name).toBe('Edited')
    expect(store.dirty).toBe(true)
    expect(bridge.callsOf('save_layout_config')).toEqual([])
  })

  it('drops a draft that does not parse and keeps the saved copy', async () => {
    localStorage.setItem('local_layout', JSON.stringify(twoBoards()))
    localStorage.setItem('local_layout_draft', '{oops')
    const store = useLayoutStore()
    await settle()
    expect(store.boards.map((b) => b.id)).toEqual(['a', 'b'])
    expect(store.dirty).toBe(false)
    expect(localStorage.getItem('local_layout_draft')).toBeNull()
    expect(bridge.callsOf('save_layout_config')).toHaveLength(1)
  })

  it('sends nothing without the bridge', async () => {
    removeBridge()
    const store = useLayoutStore()
    await settle()
    expect(store.currentButtons).toHaveLength(9)
    expect(bridge.calls).toEqual([])
  })
})

describe('editing, saving and discarding', () => {
  it('keeps every edit in the draft until saved, then sends the layout once', async () => {
    localStorage.setItem('local_layout', JSON.stringify(twoBoards()))
    const store = useLayoutStore()
    await settle()
    bridge.calls = []

    const edit = JSON.parse(JSON.stringify(store.layout)) as Layout
    edit.pages[0].buttons[0].label = 'Changed'
    store.updateLayout(edit)
    expect(store.dirty).toBe(true)
    expect(stored('local_layout_draft')?.pages[0].buttons[0].label).toBe('Changed')
    expect(stored('local_layout')?.pages[0].buttons[0].label).toBeUndefined()
    expect(store.layout.buttons[0].label).toBe('Changed')

    await store.saveLayout()
    expect(store.dirty).toBe(false)
    expect(localStorage.getItem('local_layout_draft')).toBeNull()
    expect(stored('local_layout')?.boards[0].pages[0].buttons[0].label).toBe('Changed')
    expect(bridge.callsOf('save_layout_config')).toHaveLength(1)
  })

  // A push the native side did not take (a signed-out page, a file that
  // could not be written) saves nothing: the unsaved mark, the draft and the
  // saved copy stay as they were, and the user is told.
  it.each([
    ['an edit saved with Sync', (store: ReturnType<typeof useLayoutStore>) => store.saveLayout(), 'Changed'],
    ['a clean board switch', (store: ReturnType<typeof useLayoutStore>) => store.setBoard('b'), undefined],
  ])('keeps %s unsaved when the push fails', async (_what, act, draftLabel) => {
    localStorage.setItem('local_layout', JSON.stringify(twoBoards()))
    const store = useLayoutStore()
    await settle()
    const savedBefore = localStorage.getItem('local_layout')
    if (draftLabel) {
      const edit = JSON.parse(JSON.stringify(store.layout)) as Layout
      edit.pages[0].buttons[0].label = draftLabel
      store.updateLayout(edit)
    }
    bridge.answer('save_layout_config', new Error('sign-in required'))
    await act(store)
    expect(store.dirty).toBe(true)
    expect(localStorage.getItem('local_layout_draft')).not.toBeNull()
    if (draftLabel) expect(localStorage.getItem('local_layout')).toBe(savedBefore)
    expect(useToastStore().latest).toMatchObject({ kind: 'error', message: 'Not saved: sign-in required' })
    if (draftLabel) expect(stored('local_layout_draft')?.pages[0].buttons[0].label).toBe(draftLabel)

    bridge.answer('save_layout_config', null)
    expect(await store.saveLayout()).toBe(true)
    expect(store.dirty).toBe(false)
    expect(localStorage.getItem('local_layout_draft')).toBeNull()
  })

  it('keeps an edit made while the layout is on its way unsaved', async () => {
    const store = useLayoutStore()
    await settle()
    let release: () => void = () => undefined
    bridge.answer('save_layout_config', () => new Promise<null>((resolve) => (release = () => resolve(null))))
    store.addButton()
    const saving = store.saveLayout()
    await settle()
    store.addButton()
    release()
    expect(await saving).toBe(true)
    expect(store.dirty).toBe(true)
    expect(stored('local_layout')?.pages[0].buttons).toHaveLength(10)
    expect(stored('local_layout_draft')?.pages[0].buttons).toHaveLength(11)
  })

  it('returns to the saved copy on discard, sending nothing', async () => {
    localStorage.setItem('local_layout', JSON.stringify(twoBoards()))
    const store = useLayoutStore()
    await settle()
    bridge.calls = []
    const edit = JSON.parse(JSON.stringify(store.layout)) as Layout
    edit.pages[0].buttons = []
    store.updateLayout(edit)
    store.discardChanges()
    expect(store.dirty).toBe(false)
    expect(store.currentButtons.map((b) => b.id)).toEqual(['a1'])
    expect(localStorage.getItem('local_layout_draft')).toBeNull()
    expect(bridge.calls).toEqual([])
  })
})

describe('board switches', () => {
  beforeEach(() => localStorage.setItem('local_layout', JSON.stringify(twoBoards())))

  it('ignores the active board and unknown ids', async () => {
    const store = useLayoutStore()
    await settle()
    bridge.calls = []
    await store.setBoard('a')
    await store.setBoard('zzz')
    expect(store.layout.activeBoardId).toBe('a')
    expect(bridge.calls).toEqual([])
  })

  it('switches the mirror, mode and accent, and saves once when clean', async () => {
    const store = useLayoutStore()
    await settle()
    bridge.calls = []
    setMode('dark')
    await store.setBoard('b')
    expect(store.layout.activeBoardId).toBe('b')
    expect(store.currentButtons.map((b) => b.id)).toEqual(['b1'])
    expect(colorState.mode).toBe('light')
    expect(colorState.boardAccent).toBe('#222222')
    expect(bridge.callsOf('save_layout_config')).toHaveLength(1)
  })

  it('keeps pending edits in the draft and sends nothing', async () => {
    const store = useLayoutStore()
    await settle()
    store.setAccentColor('#333333')
    bridge.calls = []
    await store.setBoard('b')
    expect(store.dirty).toBe(true)
    expect(stored('local_layout_draft')?.activeBoardId).toBe('b')
    expect(stored('local_layout_draft')?.boards[0].accentColor).toBe('#333333')
    expect(bridge.calls).toEqual([])
  })
})

describe('changes from the pads', () => {
  beforeEach(() => localStorage.setItem('local_layout', JSON.stringify(twoBoards())))

  it('applies a remote accent, clears it on an empty one, and ignores a repeat', async () => {
    const store = useLayoutStore()
    await settle()
    bridge.calls = []
    store.applyRemoteAccent('#abcdef')
    expect(store.layout.accentColor).toBe('#abcdef')
    expect(store.dirty).toBe(false)
    const before = localStorage.getItem('local_layout')
    store.applyRemoteAccent('#abcdef')
    expect(localStorage.getItem('local_layout')).toBe(before)
    store.applyRemoteAccent('')
    expect(store.layout.accentColor).toBeUndefined()
    expect(stored('local_layout')?.boards[0].accentColor).toBeUndefined()
    expect(bridge.calls).toEqual([])
  })

  it('patches the saved copy too while edits are pending, without sending it', async () => {
    const store = useLayoutStore()
    await settle()
    store.setAccentColor('#333333')
    bridge.calls = []
    store.applyRemoteAccent('#444444')
    expect(stored('local_layout_draft')?.accentColor).toBe('#444444')
    const saved = stored('local_layout')!
    expect(saved.accentColor).toBe('#444444')
    expect(saved.boards.find((b) => b.id === 'a')?.accentColor).toBe('#444444')
    expect(saved.boards.find((b) => b.id === 'b')?.accentColor).toBe('#222222')
    expect(bridge.calls).toEqual([])
  })

  it('gives an imported sound to the button on any board and saves when clean', async () => {
    const store = useLayoutStore()
    await settle()
    bridge.calls = []
    await store.applyImportedSound('b1', 'C:/sounds/horn.mp3')
    const sent = bridge.callsOf('save_layout_config')
    expect(sent).toHaveLength(1)
    const board = (sent[0].layout as Layout).boards.find((b) => b.id === 'b')!
    expect(board.pages[0].buttons[0].appPath).toBe('C:/sounds/horn.mp3')
    await store.applyImportedSound('nobody', 'x.mp3')
    expect(bridge.callsOf('save_layout_config')).toHaveLength(1)
  })

  it('with edits pending, writes the sound into the draft and into the saved copy, and sends that copy', async () => {
    const store = useLayoutStore()
    await settle()
    const edit = JSON.parse(JSON.stringify(store.layout)) as Layout
    edit.pages[0].buttons[0].label = 'Unsaved'
    store.updateLayout(edit)
    bridge.calls = []
    await store.applyImportedSound('a1', 'horn.mp3')
    expect(store.dirty).toBe(true)
    expect(stored('local_layout_draft')?.pages[0].buttons[0]).toMatchObject({ label: 'Unsaved', appPath: 'horn.mp3' })
    const saved = stored('local_layout')!
    expect(saved.buttons[0]).toMatchObject({ appPath: 'horn.mp3' })
    expect(saved.buttons[0].label).toBeUndefined()
    expect(saved.boards[0].pages[0].buttons[0].appPath).toBe('horn.mp3')
    const sent = bridge.callsOf('save_layout_config')
    expect(sent).toHaveLength(1)
    expect((sent[0].layout as Layout).buttons[0].label).toBeUndefined()
  })
})
