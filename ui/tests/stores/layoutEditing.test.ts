import { nextTick } from 'vue'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { normalizeLayout } from '../../src/layout/normalize'
import type { Layout } from '../../src/layout/types'
import { useLayoutStore } from '../../src/stores/layout'
import { useToastStore } from '../../src/stores/toast'
import { colorState, setMode } from '../../src/theme/colorEngine'
import { FakeBridge, removeBridge, settle } from '../fakeBridge'
import { freshDashboard } from '../freshDashboard'
import { TEXTS } from '../layout/texts'

function savedLayout(): Layout {
  return normalizeLayout(
    {
      activeBoardId: 'a',
      boards: [
        { id: 'a', name: 'A', gridUnit: 3, rows: 9, cols: 12, pages: [
          { id: 'a1', name: 'One', buttons: [{ id: 'x', label: 'X', x: 0, y: 0, w: 3, h: 3 }] },
          { id: 'a2', name: 'Two', buttons: [] },
        ] },
        { id: 'b', name: 'B', gridUnit: 3, theme: 'light', accentColor: '#222222', buttons: [{ id: 'y', x: 0, y: 0, w: 3, h: 3 }] },
      ],
    },
    TEXTS,
  )
}

const stored = (key: string) => JSON.parse(localStorage.getItem(key) ?? 'null') as Layout | null

let bridge: FakeBridge

async function freshStore() {
  localStorage.setItem('local_layout', JSON.stringify(savedLayout()))
  const store = useLayoutStore()
  await settle()
  bridge.calls = []
  return store
}

beforeEach(() => {
  bridge = freshDashboard()
})
afterEach(() => {
  removeBridge()
  vi.restoreAllMocks()
})

describe('editing through the store', () => {
  it('can discard edits made on the default layout of a first start', async () => {
    const store = useLayoutStore()
    await settle()
    expect(stored('local_layout')?.buttons).toHaveLength(9)
    store.addButton()
    store.discardChanges()
    expect(store.dirty).toBe(false)
    expect(store.currentButtons).toHaveLength(9)
  })

  it('selects an added button, keeps it in the draft, and sends nothing until saved', async () => {
    const store = await freshStore()
    const id = store.addButton()
    expect(store.selectedId).toBe(id)
    expect(store.dirty).toBe(true)
    expect(stored('local_layout_draft')?.pages[0].buttons.map((b) => b.id)).toEqual(['x', id])
    expect(bridge.calls).toEqual([])
    await store.saveLayout()
    const sent = bridge.callsOf('save_layout_config')[0].layout as Layout
    expect(sent.boards[0].pages[0].buttons.map((b) => b.id)).toEqual(['x', id])
  })

  it('shows the page that a full page sent the new button to', async () => {
    const store = await freshStore()
    store.resizeGrid(3, 3)
    store.addButton()
    expect(store.currentPageIndex).toBe(2)
    expect(store.layout.pages).toHaveLength(3)
    expect(store.currentButtons.map((b) => b.label)).toEqual(['Button 1'])
  })

  it('marks nothing unsaved for an edit that cannot be done', async () => {
    const store = await freshStore()
    expect(store.addButtonAt(1, 1)).toBeNull()
    expect(store.resizeGrid(3, 3)).toBe(true)
    store.discardChanges()
    expect(store.moveButtonToPage('x', 0)).toBe(false)
    expect(store.dirty).toBe(false)
    expect(localStorage.getItem('local_layout_draft')).toBeNull()
  })

  it('drops the selection when its button goes away', async () => {
    const store = await freshStore()
    store.selectedId = 'x'
    store.removeButton('x')
    await nextTick()
    expect(store.selectedId).toBeNull()
    const id = store.addButton()
    store.discardChanges()
    await nextTick()
    expect(store.selectedId).toBeNull()
    expect(store.currentButtons.map((b) => b.id)).not.toContain(id)
  })

  it('adds and removes pages, keeping the shown index on an existing page', async () => {
    const store = await freshStore()
    store.addPage()
    expect(store.currentPageIndex).toBe(2)
    expect(store.layout.pages.map((p) => p.name)).toEqual(['One', 'Two', 'Page 3'])
    store.removePage(2)
    expect(store.currentPageIndex).toBe(1)
    store.renamePage(0, '')
    expect(store.layout.pages[0].name).toBe('Page 1')
  })

  it('adds a board and shows it from its first page', async () => {
    const store = await freshStore()
    store.setPage(1)
    const id = store.addBoard()
    expect(store.layout.activeBoardId).toBe(id)
    expect(store.activeBoard?.name).toBe('Board 3')
    expect(store.currentPageIndex).toBe(0)
    expect(store.currentButtons).toEqual([])
    expect(store.dirty).toBe(true)
  })

  it('removing the active board hands over to the next with its mode and accent', async () => {
    const store = await freshStore()
    setMode('dark')
    store.setPage(1)
    store.removeBoard('a')
    expect(store.boards.map((b) => b.id)).toEqual(['b'])
    expect(store.layout.activeBoardId).toBe('b')
    expect(store.currentPageIndex).toBe(0)
    expect(store.currentButtons.map((b) => b.id)).toEqual(['y'])
    expect(colorState.mode).toBe('light')
    expect(colorState.boardAccent).toBe('#222222')
    store.removeBoard('b')
    expect(store.boards).toHaveLength(1)
  })

  it('writes a renamed board back on every keystroke, but never a blank name', async () => {
    const store = await freshStore()
    store.renameBoard('a', 'Ga')
    store.renameBoard('a', '')
    expect(store.boards[0].name).toBe('Ga')
    expect(stored('local_layout_draft')?.boards[0].name).toBe('Ga')
  })
})

describe('a layout too large for the page storage', () => {
  function refuseKey(key: string) {
    const original = Storage.prototype.setItem
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(function (this: Storage, k: string, v: string) {
      if (k === key) throw new DOMException('The quota has been exceeded.', 'QuotaExceededError')
      return original.call(this, k, v)
    })
  }

  it('is reported when an edit cannot be kept, and the edit stays unsaved', async () => {
    const store = await freshStore()
    refuseKey('local_layout_draft')
    store.addButton()
    expect(store.dirty).toBe(true)
    expect(useToastStore().latest).toMatchObject({ kind: 'error', message: 'Unsaved changes: The quota has been exceeded.' })
  })

  it('is not saved as if it were: it stays unsaved and is not sent', async () => {
    const store = await freshStore()
    store.addButton()
    refuseKey('local_layout')
    expect(await store.saveLayout()).toBe(false)
    expect(store.dirty).toBe(true)
    expect(localStorage.getItem('local_layout_draft')).not.toBeNull()
    expect(stored('local_layout')?.pages[0].buttons).toHaveLength(1)
    expect(bridge.callsOf('save_layout_config')).toEqual([])
    expect(useToastStore().latest?.kind).toBe('error')
  })
})

describe('export', () => {
  it('asks where to save, hands the layout with its icon shapes to the native side, and says so', async () => {
    bridge.answer('dialog.save', '/home/me/layout.json')
    const store = await freshStore()
    expect(await store.exportLayout()).toBe(true)
    const [dialog] = bridge.callsOf('dialog.save')
    expect(dialog.defaultPath).toMatch(/^tarnel-layout-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.json$/)
    expect(dialog.filters).toEqual([{ name: 'JSON', extensions: ['json'] }])
    const [exported] = bridge.callsOf('export_layout_to_path')
    expect(exported.path).toBe('/home/me/layout.json')
    expect((exported.layout as Layout).boards.map((b) => b.id)).toEqual(['a', 'b'])
    expect(exported.layout).toHaveProperty('iconData')
    expect(useToastStore().latest).toMatchObject({ kind: 'info', message: 'Layout exported' })
  })

  it('ends quietly when the dialog is cancelled', async () => {
    bridge.answer('dialog.save', null)
    const store = await freshStore()
    expect(await store.exportLayout()).toBe(false)
    expect(bridge.callsOf('export_layout_to_path')).toEqual([])
    expect(useToastStore().latest).toBeNull()
  })

  it('reports a failed write with its error', async () => {
    bridge.answer('dialog.save', '/ro/layout.json')
    bridge.answer('export_layout_to_path', new Error('Failed staging export: Permission denied (os error 13)'))
    const store = await freshStore()
    expect(await store.exportLayout()).toBe(false)
    expect(useToastStore().latest).toMatchObject({
      kind: 'error',
      message: 'Could not export the layout: Failed staging export: Permission denied (os error 13)',
    })
  })

  it('offers a download without the companion', async () => {
    removeBridge()
    const store = await freshStore()
    const created: Blob[] = []
    URL.createObjectURL = vi.fn((blob: Blob) => {
      created.push(blob)
      return 'blob:layout'
    })
    URL.revokeObjectURL = vi.fn()
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => undefined)
    expect(await store.exportLayout()).toBe(true)
    expect(click).toHaveBeenCalledOnce()
    const text = await new Promise<string>((resolve) => {
      const reader = new FileReader()
      reader.onload = () => resolve(String(reader.result))
      reader.readAsText(created[0])
    })
    expect(JSON.parse(text).boards).toHaveLength(2)
    expect(text).toContain('\n  "rows": 9')
  })
})

describe('import', () => {
  const file = (name: string, text: string) => ({ name, text: async () => text })

  it('replaces the layout as unsaved edits, clears the selection and names the file', async () => {
    const store = await freshStore()
    store.selectedId = 'x'
    const ok = await store.importLayout(file('mine.json', JSON.stringify({ rows: 2, cols: 2, buttons: [{ id: 'n', x: 0, y: 0 }] })))
    expect(ok).toBe(true)
    expect(store.selectedId).toBeNull()
    expect(store.dirty).toBe(true)
    expect([store.layout.rows, store.layout.cols]).toEqual([6, 6])
    expect(store.currentButtons.map((b) => b.id)).toEqual(['n'])
    expect(useToastStore().latest).toMatchObject({ kind: 'info', message: 'Imported mine.json' })
    expect(bridge.calls).toEqual([])
  })

  it.each<[string, string, string]>([
    ['rows that are not numbers', '{"rows":"abc","cols":4,"buttons":[]}', 'Could not import the layout: Missing rows/cols fields'],
    ['a value that is not an object', '"text"', 'Could not import the layout: Invalid JSON'],
  ])('refuses %s and leaves the layout alone', async (_name, text, message) => {
    const store = await freshStore()
    const before = JSON.stringify(store.layout)
    expect(await store.importLayout(file('bad.json', text))).toBe(false)
    expect(useToastStore().latest).toMatchObject({ kind: 'error', message })
    expect(JSON.stringify(store.layout)).toBe(before)
    expect(store.dirty).toBe(false)
  })

  it('reports a file that cannot be read', async () => {
    const store = await freshStore()
    await store.importLayout({ name: 'gone.json', text: () => Promise.reject(new Error('file vanished')) })
    expect(useToastStore().latest?.message).toBe('Could not import the layout: file vanished')
  })
})
