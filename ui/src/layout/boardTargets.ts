import type { Layout, LayoutButton } from './types'
import { isObject, type JsonObject } from '../util/jsonValue'

// Switch actions that name a board: a button's own, its long-press action,
// its toggle's off action and each of its steps.

function actionsOf(button: LayoutButton): JsonObject[] {
  const toggle = isObject(button.toggleConfig) ? button.toggleConfig : {}
  const steps = Array.isArray(button.steps) ? button.steps : []
  return [button, button.holdAction, toggle.offAction, ...steps].filter(isObject) as JsonObject[]
}

function switchesTo(action: JsonObject, boardId: string): boolean {
  return action.actionType === 'board' && action.boardId === boardId
}

function everyButton(layout: Layout, skipBoard?: string): LayoutButton[] {
  const pages = layout.boards.filter((b) => b.id !== skipBoard).flatMap((b) => b.pages)
  // The mirror holds the active board's pages, which may be newer than its board.
  const mirror = layout.activeBoardId === skipBoard ? [] : layout.pages
  return [...new Set([...pages, ...mirror].flatMap((p) => p.buttons))]
}

// The buttons of the other boards that switch to this board.
export function buttonsSwitchingTo(layout: Layout, boardId: string): LayoutButton[] {
  return everyButton(layout, boardId).filter((b) => actionsOf(b).some((a) => switchesTo(a, boardId)))
}

// A deleted board is no one's target any longer: the switches that named it
// are left without a target (the editor asks for one). Answers how many.
export function clearBoardTargets(layout: Layout, boardId: string): number {
  let cleared = 0
  for (const button of everyButton(layout, boardId)) {
    for (const action of actionsOf(button)) {
      if (!switchesTo(action, boardId)) continue
      delete action.boardId
      cleared++
    }
  }
  return cleared
}

// A target that names nothing the options hold (a board deleted elsewhere, a
// hand-edited file): shown as such rather than as an empty choice.
export function isDanglingTarget(value: unknown, options: ReadonlyArray<{ id: string }>): value is string {
  return typeof value === 'string' && value !== '' && !options.some((o) => o.id === value)
}
