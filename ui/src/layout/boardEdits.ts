import { clearBoardTargets } from './boardTargets'
import type { EditEnv } from './editEnv'
import { freshStamp, idsInLayout } from './ids'
import { activeBoardOf, fillMirror, orderedBoard, writeBackMirror } from './mirror'
import type { Layout, LayoutBoard } from './types'
import { deepCopy } from '../util/jsonValue'

// Adding, copying, removing and renaming boards. Those that copy or switch
// boards first write the mirror back, so that the active board's latest
// edits go along.

function boardStamp(layout: Layout, env: EditEnv): number {
  const taken = idsInLayout(layout)
  return freshStamp(env.now, (s) => taken.has(`board_${s}`) || taken.has(`page_${s}`))
}

// A new board like the current one in size and colours, with one empty page; it becomes active.
export function addBoard(layout: Layout, env: EditEnv, name?: string): string {
  writeBackMirror(layout)
  const stamp = boardStamp(layout, env)
  const board = orderedBoard({
    id: `board_${stamp}`,
    name: name?.trim() ? name : env.texts.boardName(layout.boards.length + 1),
    rows: layout.rows,
    cols: layout.cols,
    gridUnit: 3,
    pages: [{ id: `page_${stamp}`, name: env.texts.pageName(1), buttons: [] }],
    theme: layout.theme,
    accentColor: layout.accentColor,
  })
  layout.boards.push(board)
  layout.activeBoardId = board.id
  fillMirror(layout, board)
  return board.id
}

// A deep copy with fresh ids throughout, appended after the others and not activated.
export function duplicateBoard(layout: Layout, id: string, env: EditEnv): string | null {
  writeBackMirror(layout)
  const source = layout.boards.find((b) => b.id === id)
  if (!source) return null
  const stamp = boardStamp(layout, env)
  const copy = deepCopy(source)
  copy.id = `board_${stamp}`
  copy.name = env.texts.copyName(source.name)
  copy.pages.forEach((page, p) => {
    page.id = `page_${stamp}_${p}`
    page.buttons.forEach((button, b) => {
      button.id = `btn_${stamp}_${p}_${b}`
    })
  })
  layout.boards.push(copy)
  return copy.id
}

export interface BoardRemoval {
  removed: boolean
  // Switch actions of other boards that named it, now without a target.
  clearedTargets: number
  // The board that took over when the active one went.
  activated: LayoutBoard | null
}

// The last board stays. When the active board goes, the one now at its
// place (else the last) takes over. Switches to it lose their target.
export function removeBoard(layout: Layout, id: string): BoardRemoval {
  const index = layout.boards.findIndex((b) => b.id === id)
  if (layout.boards.length <= 1 || index < 0) return { removed: false, clearedTargets: 0, activated: null }
  writeBackMirror(layout)
  const wasActive = activeBoardOf(layout)?.id === id
  const clearedTargets = clearBoardTargets(layout, id)
  layout.boards.splice(index, 1)
  if (!wasActive) return { removed: true, clearedTargets, activated: null }
  const next = layout.boards[index] ?? layout.boards[layout.boards.length - 1]
  layout.activeBoardId = next.id
  fillMirror(layout, next)
  return { removed: true, clearedTargets, activated: next }
}

// A blank name keeps the old one.
export function renameBoard(layout: Layout, id: string, text: string): boolean {
  const board = layout.boards.find((b) => b.id === id)
  if (!board || !text.trim() || board.name === text) return false
  board.name = text
  return true
}
