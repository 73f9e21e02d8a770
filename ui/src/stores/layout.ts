import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { hasBridge } from '../native/bridge'
import { saveLayoutConfig, type LayoutDocument } from '../native/commands'
import { loadIconShapes, registeredIconShape, unloadedIconIds } from '../icons/lookup'
import { defaultLayout } from '../layout/defaultLayout'
import { buildIconData, storedIconData, usedIconIds } from '../layout/iconData'
import { activeBoardOf, fillMirror, refillMirrorButtons, writeBackMirror } from '../layout/mirror'
import { normalizeLayout } from '../layout/normalize'
import { currentLayoutTexts } from '../layout/texts'
import type { Layout, LayoutButton, LayoutPage } from '../layout/types'
import { modeForTheme, setBoardAccent, setMode } from '../theme/colorEngine'
import { t, translateNativeError } from '../i18n'
import {
  CHANGED_ELSEWHERE, readJson, readText, reloadPageStorage, removeKey, tryWriteJson, tryWriteText, tryWriteTextIfUnchanged,
  writeJson, writeText, STORAGE_KEYS,
} from '../util/storage'
import { deepCopy, isObject, type JsonObject } from '../util/jsonValue'
import { layoutEditing } from './layoutEditing'
import { layoutTransfer } from './layoutTransfer'
import { useToastStore, type ToastKind } from './toast'

type Json = JsonObject

// Plain deep copy; the layout in the store is a reactive proxy.
export function cloneLayout(layout: Layout): Layout {
  return deepCopy(layout)
}

function parseStoredLayout(text: string | null): Layout | null {
  if (text == null) return null
  try {
    const value: unknown = JSON.parse(text)
    if (!isObject(value)) return null
    const layout = normalizeLayout(value, currentLayoutTexts())
    layout.iconData = storedIconData(value.iconData)
    return layout
  } catch {
    return null
  }
}

// Sets appPath on every button with that id in the given pages.
function patchAppPath(pages: unknown, buttonId: string, path: string): boolean {
  let found = false
  if (!Array.isArray(pages)) return false
  for (const page of pages as Partial<LayoutPage>[]) {
    for (const button of (Array.isArray(page?.buttons) ? page.buttons : []) as LayoutButton[]) {
      if (isObject(button) && button.id === buttonId) {
        button.appPath = path
        found = true
      }
    }
  }
  return found
}

function firstPageButtons(pages: unknown): unknown[] {
  const first = Array.isArray(pages) ? (pages[0] as Json | undefined) : undefined
  return Array.isArray(first?.buttons) ? [...first.buttons] : []
}

function sendLayout(layout: LayoutDocument): Promise<void> {
  return saveLayoutConfig(layout).then(() => undefined)
}

export const useLayoutStore = defineStore('layout', () => {
  const layout = ref<Layout>(defaultLayout(currentLayoutTexts()))
  const currentPageIndex = ref(0)
  const dirty = ref(false)
  // Another dashboard saved while this one held unsaved edits: the person
  // chooses (keep mine and save over it, or take theirs) before any save.
  const savedElsewhere = ref(false)
  const toasts = useToastStore()
  const currentMetrics = ref({ cpu_percent: 0, ram_percent: 0 })
  // The button selected in the editor.
  const selectedId = ref<string | null>(null)

  const boards = computed(() => layout.value.boards ?? [])
  const activeBoard = computed(() => activeBoardOf(layout.value))
  const currentPage = computed(() => layout.value.pages[currentPageIndex.value] ?? layout.value.pages[0])
  const currentButtons = computed(() => currentPage.value?.buttons ?? [])

  // An icon whose set has not been loaded yet keeps the shape the layout
  // already carries for it.
  function prepareForSave(target: Layout): void {
    writeBackMirror(target)
    const kept = target.iconData ?? {}
    const unloaded = new Set(unloadedIconIds(usedIconIds(target)))
    target.iconData = buildIconData(target, (id) => registeredIconShape(id) ?? (unloaded.has(id) ? kept[id] ?? null : null))
  }

  // Icons the layout uses whose shape is neither in the page nor kept in the
  // layout: loaded before the layout goes to the native side, whose pads
  // draw from the shapes it carries.
  function shapesToLoad(target: Layout): string[] {
    return unloadedIconIds(usedIconIds(target)).filter((id) => !target.iconData?.[id])
  }

  function clampPageIndex(): void {
    const last = Math.max(0, layout.value.pages.length - 1)
    currentPageIndex.value = Math.min(Math.max(0, currentPageIndex.value), last)
  }

  const showToast = (kind: ToastKind, message: string) => toasts.show(kind, message)

  // A layout too large for the page's storage is not kept silently: the
  // user is told, and the edits stay marked unsaved.
  function storeCopy(key: string): boolean {
    const failure = tryWriteJson(key, layout.value)
    if (failure === null) return true
    showToast('error', `${t('grid.unsaved')}: ${failure}`)
    return false
  }

  // Every edit goes through here, so every edit is in storage at once.
  // Answers whether it could be stored.
  function updateLayout(next: Layout, keepClean = false): boolean {
    layout.value = next
    prepareForSave(layout.value)
    refillMirrorButtons(layout.value)
    clampPageIndex()
    setBoardAccent(layout.value.accentColor)
    if (!keepClean) dirty.value = true
    return storeCopy(dirty.value ? STORAGE_KEYS.layoutDraft : STORAGE_KEYS.layout)
  }

  // Answers whether the layout was stored and handed to the native side. One
  // that could not be stored stays unsaved and is not sent, so that the
  // page's copy and layout.json never part ways; one that was not taken
  // (the push failed) stays unsaved too, the saved copy being left as it was.
  async function saveLayout(): Promise<boolean> {
    if (savedElsewhere.value) return false
    return storeAndSend(false)
  }

  // The person chose their own edits over the other dashboard's save.
  async function saveOverOthers(): Promise<boolean> {
    savedElsewhere.value = false
    return storeAndSend(true)
  }

  // The saved copy is written only while no other dashboard has saved since
  // this page last read it (unless the person chose to save over it); when
  // one has, this page follows that save as an event would have it.
  async function storeSavedCopy(overOthers: boolean): Promise<boolean> {
    const text = JSON.stringify(layout.value)
    const failure = overOthers ? tryWriteText(STORAGE_KEYS.layout, text) : await tryWriteTextIfUnchanged(STORAGE_KEYS.layout, text)
    if (failure === CHANGED_ELSEWHERE) {
      await followOtherSaves()
      return false
    }
    if (failure === null) return true
    showToast('error', `${t('grid.unsaved')}: ${failure}`)
    dirty.value = true
    return false
  }

  async function storeAndSend(overOthers: boolean): Promise<boolean> {
    const pending = shapesToLoad(layout.value)
    if (pending.length > 0) await loadIconShapes(pending)
    prepareForSave(layout.value)
    const previous = readText(STORAGE_KEYS.layout)
    const sent = cloneLayout(layout.value)
    if (!(await storeSavedCopy(overOthers))) return false
    if (hasBridge()) {
      try {
        await sendLayout(sent)
        console.info('Saved config to AppData')
      } catch (error) {
        console.error('Failed to save config:', error)
        if (previous == null) removeKey(STORAGE_KEYS.layout)
        else writeText(STORAGE_KEYS.layout, previous)
        dirty.value = true
        storeCopy(STORAGE_KEYS.layoutDraft)
        showToast('error', t('sync.failed', { error: translateNativeError(error) }))
        return false
      }
    }
    // An edit made while the layout was on its way stays unsaved.
    if (JSON.stringify(layout.value) === JSON.stringify(sent)) {
      dirty.value = false
      removeKey(STORAGE_KEYS.layoutDraft)
    }
    return true
  }

  function discardChanges(): void {
    if (!showSaved()) return
    dirty.value = false
    savedElsewhere.value = false
    removeKey(STORAGE_KEYS.layoutDraft)
  }

  // The saved copy replaces what is shown; false when there is none to show.
  function showSaved(): boolean {
    const saved = parseStoredLayout(readText(STORAGE_KEYS.layout))
    if (!saved) return false
    layout.value = saved
    clampPageIndex()
    setMode(modeForTheme(saved.theme))
    setBoardAccent(saved.accentColor)
    return true
  }

  // Another page's writes to the storage: a new saved copy is shown at once
  // when this page has no unsaved edits, and waits for the person's choice
  // when it has. Answers whether the saved copy had changed.
  function followSavedCopy(changed: Set<string>): boolean {
    if (!changed.has(STORAGE_KEYS.layout)) return false
    if (dirty.value) savedElsewhere.value = true
    else showSaved()
    return true
  }

  // Reads the storage again and follows what another dashboard saved;
  // answers whether the saved copy had changed.
  async function followOtherSaves(): Promise<boolean> {
    try {
      return followSavedCopy(await reloadPageStorage())
    } catch (error) {
      console.error('Failed to read the page storage:', error)
      return false
    }
  }

  async function setBoard(id: string): Promise<void> {
    if (id === layout.value.activeBoardId || !layout.value.boards.some((b) => b.id === id)) return
    const copy = cloneLayout(layout.value)
    writeBackMirror(copy)
    copy.activeBoardId = id
    const board = copy.boards.find((b) => b.id === id)!
    fillMirror(copy, board)
    currentPageIndex.value = 0
    setMode(modeForTheme(board.theme))
    setBoardAccent(board.accentColor)
    updateLayout(copy, true)
    if (!dirty.value) await saveLayout()
  }

  // A pad uploaded a sound for a button: the button plays it from now on.
  async function applyImportedSound(buttonId: string, path: string): Promise<void> {
    const copy = cloneLayout(layout.value)
    const activeId = activeBoardOf(copy)?.id
    const inMirror = patchAppPath(copy.pages, buttonId, path)
    const inBoards = copy.boards.filter((b) => b.id !== activeId).map((b) => patchAppPath(b.pages, buttonId, path))
    if (!inMirror && !inBoards.includes(true)) return
    updateLayout(copy, true)
    if (!dirty.value) {
      await saveLayout()
      return
    }
    // With edits pending the saved copy gets the sound too, so that it
    // survives a discard and reaches the native side at once.
    const saved = readJson(STORAGE_KEYS.layout)
    if (!isObject(saved)) return
    patchAppPath(saved.pages, buttonId, path)
    for (const board of Array.isArray(saved.boards) ? saved.boards : []) {
      if (isObject(board)) patchAppPath(board.pages, buttonId, path)
    }
    saved.buttons = firstPageButtons(saved.pages)
    writeJson(STORAGE_KEYS.layout, saved)
    if (hasBridge()) await sendLayout(saved).catch((error) => console.error('Failed to save config:', error))
  }

  // A pad changed the board's accent; the native side has already stored it.
  function applyRemoteAccent(colour: string | null | undefined): void {
    const next = colour ? colour : undefined
    if (next === layout.value.accentColor) return
    const copy = cloneLayout(layout.value)
    setOrDelete(copy as unknown as Json, 'accentColor', next)
    updateLayout(copy, true)
    if (!dirty.value) return
    const saved = readJson(STORAGE_KEYS.layout)
    if (!isObject(saved)) return
    const activeId = activeBoardOf(copy)?.id
    if (saved.activeBoardId === activeId) setOrDelete(saved, 'accentColor', next)
    for (const board of Array.isArray(saved.boards) ? saved.boards : []) {
      if (isObject(board) && board.id === activeId) setOrDelete(board, 'accentColor', next)
    }
    writeJson(STORAGE_KEYS.layout, saved)
  }

  function setAccentColor(colour: string | null): void {
    const copy = cloneLayout(layout.value)
    setOrDelete(copy as unknown as Json, 'accentColor', colour ?? undefined)
    updateLayout(copy)
  }

  // Start: the built-in default, replaced by the saved copy, replaced by a
  // pending draft. A clean start hands the layout to the native side.
  function loadAtStart(): void {
    let start = layout.value
    const saved = parseStoredLayout(readText(STORAGE_KEYS.layout))
    if (saved) start = saved
    const draftText = readText(STORAGE_KEYS.layoutDraft)
    if (draftText != null) {
      const draft = parseStoredLayout(draftText)
      if (draft) {
        start = draft
        dirty.value = true
      } else {
        removeKey(STORAGE_KEYS.layoutDraft)
      }
    }
    layout.value = start
    setBoardAccent(start.accentColor)
    if (dirty.value) return
    prepareForSave(layout.value)
    // The layout shown at a first start is the saved one from now on, so
    // that Discard has something to return to.
    if (!saved) storeCopy(STORAGE_KEYS.layout)
    if (!hasBridge()) return
    pushAtStart().catch((error) => console.error('Failed to push config at start:', error))
  }

  async function pushAtStart(): Promise<void> {
    const pending = shapesToLoad(layout.value)
    if (pending.length > 0) {
      await loadIconShapes(pending)
      // An edit made meanwhile is pushed by its own save.
      if (dirty.value) return
      prepareForSave(layout.value)
    }
    await sendLayout(cloneLayout(layout.value))
  }

  loadAtStart()

  const editing = layoutEditing({ layout, currentPageIndex, selectedId, currentButtons, updateLayout })
  const transfer = layoutTransfer({ layout, selectedId, updateLayout, prepareForSave, showToast })

  return {
    layout,
    currentPageIndex,
    dirty,
    savedElsewhere,
    currentMetrics,
    selectedId,
    boards,
    activeBoard,
    currentPage,
    currentButtons,
    updateLayout,
    saveLayout,
    saveOverOthers,
    followOtherSaves,
    discardChanges,
    setBoard,
    applyImportedSound,
    applyRemoteAccent,
    setAccentColor,
    ...editing,
    ...transfer,
  }
})

function setOrDelete(target: Json, key: string, value: string | undefined): void {
  if (value === undefined) delete target[key]
  else target[key] = value
}
