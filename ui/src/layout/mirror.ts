import type { Layout, LayoutBoard } from './types'

// The top-level rows, cols, pages, buttons, theme and accentColor mirror
// the active board, for readers that know nothing of boards.

export function activeBoardOf(layout: Pick<Layout, 'boards' | 'activeBoardId'>): LayoutBoard | undefined {
  return layout.boards.find((b) => b.id === layout.activeBoardId) ?? layout.boards[0]
}

// A board with its keys in the order the dashboard writes them, absent ones left out.
export function orderedBoard(b: LayoutBoard): LayoutBoard {
  return {
    id: b.id,
    name: b.name,
    ...(b.icon ? { icon: b.icon } : {}),
    rows: b.rows,
    cols: b.cols,
    gridUnit: 3,
    pages: b.pages,
    ...(b.theme !== undefined ? { theme: b.theme } : {}),
    ...(b.accentColor !== undefined ? { accentColor: b.accentColor } : {}),
  }
}

// Copies the mirror into the active board.
export function writeBackMirror(layout: Layout): void {
  const index = layout.boards.findIndex((b) => b.id === activeBoardOf(layout)?.id)
  if (index < 0) return
  const board = layout.boards[index]
  layout.boards[index] = orderedBoard({
    ...board,
    rows: layout.rows,
    cols: layout.cols,
    pages: layout.pages,
    theme: layout.theme,
    accentColor: layout.accentColor,
  })
}

// Fills the mirror from a board.
export function fillMirror(layout: Layout, board: LayoutBoard): void {
  layout.rows = board.rows
  layout.cols = board.cols
  layout.pages = board.pages
  layout.buttons = board.pages[0]?.buttons ?? []
  setOptional(layout, 'theme', board.theme)
  setOptional(layout, 'accentColor', board.accentColor)
}

// Refills the mirror's buttons list in place with the first page's buttons.
export function refillMirrorButtons(layout: Layout): void {
  const first = [...(layout.pages[0]?.buttons ?? [])]
  if (!Array.isArray(layout.buttons)) layout.buttons = []
  layout.buttons.splice(0, layout.buttons.length, ...first)
}

function setOptional<K extends 'theme' | 'accentColor'>(layout: Layout, key: K, value: string | undefined): void {
  if (value === undefined) delete layout[key]
  else layout[key] = value
}
