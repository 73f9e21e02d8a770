import { watch, type ComputedRef, type Ref } from 'vue'
import * as boards from '../layout/boardEdits'
import type { EditEnv } from '../layout/editEnv'
import type { Rect } from '../layout/geometry'
import * as grid from '../layout/gridEdits'
import * as pages from '../layout/pageEdits'
import type { IdRect } from '../layout/placement'
import { currentLayoutTexts } from '../layout/texts'
import type { Layout, LayoutButton } from '../layout/types'
import { modeForTheme, setMode } from '../theme/colorEngine'
import { deepCopy } from '../util/jsonValue'

// The editor's operations on the layout store: each edits a copy of the
// layout and hands it to updateLayout, which marks it unsaved. An edit that
// cannot be done changes nothing and sends nothing.

export interface LayoutCore {
  layout: Ref<Layout>
  currentPageIndex: Ref<number>
  selectedId: Ref<string | null>
  currentButtons: ComputedRef<LayoutButton[]>
  updateLayout(next: Layout, keepClean?: boolean): void
}

function editEnv(): EditEnv {
  return { texts: currentLayoutTexts(), now: Date.now() }
}

export function layoutEditing(core: LayoutCore) {
  const { layout, currentPageIndex, selectedId } = core

  // A selection whose button went away (discard, resize, page change) is dropped.
  watch(core.currentButtons, (buttons) => {
    if (selectedId.value !== null && !buttons.some((b) => b.id === selectedId.value)) selectedId.value = null
  })

  // Commits the copy unless the change answers false or null.
  function edit<T>(change: (copy: Layout) => T): T {
    const copy = deepCopy(layout.value)
    const result = change(copy)
    if (result !== false && result !== null) core.updateLayout(copy)
    return result
  }

  function showAndSelect(placed: grid.Placed): string {
    currentPageIndex.value = placed.pageIndex
    selectedId.value = placed.id
    return placed.id
  }

  const addButton = () => showAndSelect(edit((copy) => grid.addButton(copy, currentPageIndex.value, editEnv())))
  const pasteButton = (button: LayoutButton) =>
    showAndSelect(edit((copy) => grid.pasteButton(copy, currentPageIndex.value, button, editEnv())))

  function addButtonAt(x: number, y: number): string | null {
    const id = edit((copy) => grid.addButtonAt(copy, currentPageIndex.value, { x, y }, editEnv()))
    if (id !== null) selectedId.value = id
    return id
  }

  const removeButton = (id: string) => edit((copy) => grid.removeButton(copy, currentPageIndex.value, id))
  const placeButton = (id: string, rect: Rect) => edit((copy) => grid.placeButton(copy, currentPageIndex.value, id, rect))
  const commitRects = (rects: readonly IdRect[], rows: number, cols: number) =>
    edit((copy) => grid.commitRects(copy, currentPageIndex.value, rects, rows, cols))
  const arrangeCurrentPage = () => edit((copy) => grid.arrangePage(copy, currentPageIndex.value))
  const resizeGrid = (rows: number, cols: number) => edit((copy) => grid.resizeGrid(copy, rows, cols))
  const canResizeGrid = (rows: number, cols: number) => grid.canResizeGrid(layout.value, rows, cols)
  const moveButtonToPage = (id: string, pageIndex: number) =>
    edit((copy) => grid.moveButtonToPage(copy, currentPageIndex.value, id, pageIndex))

  function setPage(index: number): void {
    currentPageIndex.value = Math.min(Math.max(0, index), layout.value.pages.length - 1)
  }

  const addPage = () => setPage(edit((copy) => pages.appendPage(copy, editEnv())))

  function removePage(index: number): void {
    if (edit((copy) => pages.removePage(copy, index))) setPage(currentPageIndex.value)
  }

  const renamePage = (index: number, text: string) => edit((copy) => pages.renamePage(copy, index, text, editEnv()))

  function addBoard(name?: string): string {
    const id = edit((copy) => boards.addBoard(copy, editEnv(), name))
    currentPageIndex.value = 0
    return id
  }

  const duplicateBoard = (id: string) => edit((copy) => boards.duplicateBoard(copy, id, editEnv()))

  // The caller has asked the user first. A board that takes over brings its own mode.
  function removeBoard(id: string): void {
    const removal = edit((copy) => {
      const result = boards.removeBoard(copy, id)
      return result.removed ? result : null
    })
    if (!removal?.activated) return
    currentPageIndex.value = 0
    setMode(modeForTheme(removal.activated.theme))
  }

  const renameBoard = (id: string, text: string) => edit((copy) => boards.renameBoard(copy, id, text))

  return {
    addButton,
    addButtonAt,
    pasteButton,
    removeButton,
    placeButton,
    commitRects,
    arrangeCurrentPage,
    resizeGrid,
    canResizeGrid,
    moveButtonToPage,
    setPage,
    addPage,
    removePage,
    renamePage,
    addBoard,
    duplicateBoard,
    removeBoard,
    renameBoard,
  }
}
