import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { setLocale } from '../../src/i18n'
import type { Layout } from '../../src/layout/types'
import { useLayoutStore } from '../../src/stores/layout'
import {
  attachPageStorage,
  detachPageStorage,
  pageStorageSettled,
  readText,
  reloadPageStorage,
  removeKey,
  writeText,
} from '../../src/util/storage'
import { FakeBridge, removeBridge, settle } from '../fakeBridge'

let bridge: FakeBridge

beforeEach(() => {
  localStorage.clear()
  setLocale('en')
  setActivePinia(createPinia())
  bridge = new FakeBridge().withStorage({ 'vl-mode': 'light' }).install()
})

afterEach(() => {
  detachPageStorage()
  removeBridge()
})

describe('the companion keeps the page storage', () => {
  it('reads its copy, writes every change through in order, and leaves the browser profile alone', async () => {
    localStorage.setItem('vl-mode', 'dark')
    await attachPageStorage()
    expect(readText('vl-mode')).toBe('light')

    const storage = bridge.storage!
    storage.hold()
    writeText('a', '1')
    await settle()
    // Made while the first write is on its way: sent together, the last word winning.
    writeText('b', '2')
    writeText('a', '3')
    removeKey('vl-mode')
    writeText('c', 'x')
    removeKey('c')
    storage.release()
    await pageStorageSettled()
    await settle()
    expect(storage.writes).toEqual([
      { set: { a: '1' }, remove: [] },
      { set: { b: '2', a: '3' }, remove: ['vl-mode', 'c'] },
    ])
    expect(storage.items).toEqual({ a: '3', b: '2' })
    expect(localStorage.getItem('vl-mode')).toBe('dark')
    expect(localStorage.getItem('a')).toBeNull()
  })

  it('sends a failed write again with the next change, newer values winning', async () => {
    await attachPageStorage()
    const storage = bridge.storage!
    storage.failWrites = 'sign-in required'
    writeText('a', '1')
    writeText('b', '1')
    await pageStorageSettled()
    expect(storage.writes).toEqual([])
    storage.failWrites = null
    writeText('b', '2')
    await pageStorageSettled()
    await settle()
    expect(storage.items).toEqual({ 'vl-mode': 'light', a: '1', b: '2' })
  })

  it.each([
    ['cannot be read', (b: FakeBridge) => (b.storage!.failLoad = 'sign-in required')],
    ['is not a map of texts', (b: FakeBridge) => (b.storage!.items = { n: 1 as unknown as string })],
  ])('is not replaced by the browser profile when it %s', async (_what, spoil) => {
    spoil(bridge)
    localStorage.setItem('vl-mode', 'dark')
    await expect(attachPageStorage()).rejects.toBeDefined()
    writeText('x', 'y')
    await settle()
    expect(bridge.storage!.writes).toEqual([])
  })
})

describe('a browser profile with an empty storage', () => {
  // The saved layout lives in the companion, so a new profile shows it and
  // hands it (not the built-in default) to layout.json.
  it('shows and pushes the layout kept by the companion', async () => {
    const saved = { rows: 9, cols: 12, gridUnit: 3, buttons: [{ id: 'mine', label: 'Mine', x: 0, y: 0, w: 3, h: 3 }] }
    bridge.storage!.items.local_layout = JSON.stringify(saved)
    await attachPageStorage()
    const store = useLayoutStore()
    await settle()
    expect(store.currentButtons.map((b) => b.id)).toEqual(['mine'])
    const pushed = bridge.callsOf('save_layout_config')
    expect(pushed).toHaveLength(1)
    expect((pushed[0].layout as Layout).boards[0].pages[0].buttons.map((b) => b.id)).toEqual(['mine'])
    expect(localStorage.getItem('local_layout')).toBeNull()
  })
})

describe('another dashboard writes the same storage', () => {
  const board = (label: string) => JSON.stringify({
    rows: 9, cols: 12, gridUnit: 3, buttons: [{ id: 'one', label, x: 0, y: 0, w: 3, h: 3 }],
  })
  const shownLabel = (store: ReturnType<typeof useLayoutStore>) => store.currentButtons[0]?.label
  const storage = () => bridge.storage!
  const savedLabel = () => (JSON.parse(bridge.storage!.items.local_layout) as Layout).buttons[0].label

  async function dashboard() {
    bridge.storage!.items.local_layout = board('first')
    await attachPageStorage()
    const store = useLayoutStore()
    await settle()
    return store
  }

  function rename(store: ReturnType<typeof useLayoutStore>, label: string) {
    const copy = JSON.parse(JSON.stringify(store.layout)) as Layout
    copy.pages[0].buttons[0].label = label
    store.updateLayout(copy)
  }

  it('takes in what the other page wrote, but never over a change of its own still on its way', async () => {
    await attachPageStorage()
    const storage = bridge.storage!
    storage.hold()
    writeText('a', 'mine')
    await settle()
    storage.items.a = 'theirs'
    storage.items.b = 'new'
    delete storage.items['vl-mode']
    expect([...(await reloadPageStorage())].sort()).toEqual(['b', 'vl-mode'])
    expect([readText('a'), readText('b'), readText('vl-mode')]).toEqual(['mine', 'new', null])
    storage.release()
    await pageStorageSettled()
    expect(await reloadPageStorage()).toEqual(new Set())

    // Items read before a change of this page landed, answered after it did.
    const before = { ...storage.items }
    let answer: (items: unknown) => void = () => undefined
    storage.load = () => new Promise((resolve) => (answer = resolve))
    const reloaded = reloadPageStorage()
    writeText('a', 'newer')
    await pageStorageSettled()
    answer(before)
    expect(await reloaded).toEqual(new Set())
    expect(readText('a')).toBe('newer')
  })

  it('a page without edits shows the other page\'s save at once', async () => {
    const store = await dashboard()
    bridge.storage!.items.local_layout = board('theirs')
    await store.followOtherSaves()
    expect([shownLabel(store), store.dirty, store.savedElsewhere]).toEqual(['theirs', false, false])
  })

  it('a page with edits is asked, saves nothing unasked, and keeps or drops its edits as chosen', async () => {
    for (const choice of ['keep', 'take'] as const) {
      setActivePinia(createPinia())
      detachPageStorage()
      const store = await dashboard()
      rename(store, 'mine')
      await pageStorageSettled()
      // The other page's save lands just before this page's own, unheard:
      // the companion refuses this one, and the page asks.
      const write = storage().write.bind(storage())
      let raced = false
      storage().write = async (changes) => {
        if (!raced && changes.set?.local_layout !== undefined) {
          raced = true
          storage().items.local_layout = board('theirs')
        }
        return write(changes)
      }
      expect(await store.saveLayout()).toBe(false)
      expect([store.savedElsewhere, shownLabel(store), savedLabel()]).toEqual([true, 'mine', 'theirs'])
      expect(await store.saveLayout()).toBe(false)
      if (choice === 'keep') {
        expect(await store.saveOverOthers()).toBe(true)
        await pageStorageSettled()
        expect([shownLabel(store), savedLabel(), store.dirty]).toEqual(['mine', 'mine', false])
      } else {
        store.discardChanges()
        await pageStorageSettled()
        expect([shownLabel(store), savedLabel(), store.dirty]).toEqual(['theirs', 'theirs', false])
      }
      expect(store.savedElsewhere).toBe(false)
    }
  })
})
