import type { LayoutButton } from '../layout/types'
import { isObject, type JsonObject } from '../util/jsonValue'
import {
  allowedKinds,
  CLIP_ACTIONS,
  CONFIG_KEYS,
  defaultKindConfig,
  HOLD_KINDS,
  isDisplayKind,
  KIND_CONFIG_KEYS,
  type ButtonKind,
} from './kinds'

// The button editor's changes to one button record. Each works on a copy
// that the caller then commits.

type Json = JsonObject

export const RELAY_LABEL = 'Remote speaker'
const DEFAULT_LABEL = /^Button \d+$/

export function kindOf(button: LayoutButton): ButtonKind {
  return (button.buttonKind as ButtonKind | undefined) ?? 'action'
}

function config(button: LayoutButton, key: string): Json {
  const value = button[key]
  return isObject(value) ? value : {}
}

export function hasPlaceholderLabel(button: LayoutButton): boolean {
  return typeof button.label !== 'string' || button.label === '' || DEFAULT_LABEL.test(button.label)
}

// The kind's settings are kept when there, else its defaults; every other
// kind's settings go. Answers whether the kind changed.
export function setKind(button: LayoutButton, kind: ButtonKind): void {
  button.buttonKind = kind
  const own = KIND_CONFIG_KEYS[kind]
  for (const key of CONFIG_KEYS) if (key !== own) delete button[key]
  const defaults = defaultKindConfig(kind)
  if (own && defaults && !isObject(button[own])) button[own] = defaults
  if (kind === 'relay' && hasPlaceholderLabel(button)) button.label = RELAY_LABEL
  if (!HOLD_KINDS.includes(kind)) delete button.holdAction
}

// The tiles of the function picker, by group.
export const FUNCTION_GROUPS = {
  action: ['shortcut', 'media', 'app', 'command', 'link', 'board', 'page', 'custom'],
  widget: ['counter', 'timer', 'clock', 'label', 'sound', 'system'],
  data: ['monitor', 'relay', 'clip'],
} as const

export function highlightedTile(button: LayoutButton, actionTab: string): string {
  const kind = kindOf(button)
  if (isDisplayKind(kind)) return kind
  return actionTab === 'text' ? 'label' : actionTab
}

// Brings the kind into the forms that the action type allows.
export function adjustKind(button: LayoutButton, actionType: string): void {
  const allowed = allowedKinds(actionType, button.mediaAction)
  if (!allowed.includes(kindOf(button))) setKind(button, allowed[0])
}

// A tile was chosen: answers the new action tab, or null when nothing changes.
// `tile` is a display kind or an action type ("label" is both the kind and,
// with the text switch, the action type "text"); `translate` gives a preset's
// label in the page's language.
export function chooseTile(
  button: LayoutButton, tile: string, actionTab: string, translate: (key: string) => string,
): string | null {
  const current = highlightedTile(button, actionTab)
  if (tile === current) return null
  if (isDisplayKind(tile)) {
    setKind(button, tile as ButtonKind)
    return actionTab
  }
  if (isDisplayKind(kindOf(button))) setKind(button, 'action')
  else adjustKind(button, tile)
  if (tile === 'clip' && !(CLIP_ACTIONS as readonly string[]).includes(button.mediaAction as string)) {
    pickPreset(button, 'pool', CLIP_PRESETS.pool, translate(CLIP_PRESETS.pool.label))
  }
  return tile
}

// The two-way switch under the "label" tile: a heading or typing text.
export function setTextMode(button: LayoutButton, mode: 'label' | 'text', actionTab: string): string {
  if (mode === 'label') {
    if (kindOf(button) !== 'label') setKind(button, 'label')
    return actionTab
  }
  if (kindOf(button) === 'label') setKind(button, 'action')
  return 'text'
}

// Whether the button runs an action, so that the action fields show.
export function hasAction(button: LayoutButton): boolean {
  switch (kindOf(button)) {
    case 'monitor':
    case 'clock':
    case 'label':
    case 'relay':
    case 'custom':
      return false
    case 'counter':
      return config(button, 'counterConfig').runAction === true
    case 'timer': {
      const c = config(button, 'timerConfig')
      return c.mode === 'countdown' && c.runAction === true
    }
    default:
      return true
  }
}

export interface Preset {
  label: string
  icon: string
}

export const CLIP_PRESETS: Record<string, Preset> = {
  pool: { label: 'editor.clipAction.pool', icon: 'lucide:clipboard-list' },
  paste: { label: 'editor.clipAction.paste', icon: 'lucide:clipboard-paste' },
  grab: { label: 'editor.clipAction.grab', icon: 'lucide:clipboard-copy' },
}

export const SYSTEM_PRESETS: Record<string, Preset> = {
  lock: { label: 'editor.systemAction.lock', icon: 'lucide:lock' },
  sleep: { label: 'editor.systemAction.sleep', icon: 'lucide:moon' },
  shutdown: { label: 'editor.systemAction.shutdown', icon: 'lucide:power' },
  restart: { label: 'editor.systemAction.restart', icon: 'lucide:rotate-cw' },
}

export const MEDIA_PRESETS: Record<string, Preset> = {
  prev: { label: 'editor.mediaPrev', icon: 'lucide:skip-back' },
  play_pause: { label: 'editor.mediaPlayPause', icon: 'lucide:play' },
  next: { label: 'editor.mediaNext', icon: 'lucide:skip-forward' },
  volume_down: { label: 'editor.mediaVolumeDown', icon: 'lucide:volume-1' },
  mute: { label: 'editor.mediaMute', icon: 'lucide:volume-x' },
  volume_up: { label: 'editor.mediaVolumeUp', icon: 'lucide:volume-2' },
  set_volume: { label: 'editor.mediaSetVolume', icon: 'velmora:volume-slider' },
}

// A media, clipboard or system choice: its id, label and icon. `label` is
// the preset's label key; the caller translates it.
export function pickPreset(button: LayoutButton, id: string, preset: Preset, label = preset.label): void {
  button.mediaAction = id
  button.label = label
  button.icon = preset.icon
}

export const VALUE_TOKEN = '{value}'

// A media choice also decides the form: the volume slider is a slider that
// sends the value; leaving it drops that value command.
export function pickMedia(button: LayoutButton, id: string, label: string): void {
  const wasVolume = button.mediaAction === 'set_volume'
  pickPreset(button, id, MEDIA_PRESETS[id], label)
  if (id === 'set_volume') {
    button.commandValue = VALUE_TOKEN
    button.sliderConfig = { min: 0, max: 100, step: 1 }
  } else if (wasVolume && button.commandValue === VALUE_TOKEN) {
    delete button.commandValue
  }
  adjustKind(button, 'media')
}

// A sound file was chosen: it is played, and names a button that has no name of its own.
export function chooseSoundFile(button: LayoutButton, path: string): void {
  button.appPath = path
  if (hasPlaceholderLabel(button)) button.label = fileStem(path)
}

// The file name without folder and extension.
export function fileStem(path: string): string {
  const name = path.split(/[\\/]/).pop() ?? path
  const dot = name.lastIndexOf('.')
  return dot > 0 ? name.slice(0, dot) : name
}

export function newAction(): Json {
  return { actionType: 'shortcut', shortcutValue: '' }
}

// The step list: turned on with one step, extended, shortened, reordered.
export function setStepsOn(button: LayoutButton, on: boolean): void {
  if (on) button.steps = [{ ...newAction(), delayMs: 0 }]
  else delete button.steps
}

function steps(button: LayoutButton): Json[] {
  return Array.isArray(button.steps) ? (button.steps as Json[]) : []
}

export function addStep(button: LayoutButton): void {
  button.steps = [...steps(button), { ...newAction(), delayMs: 300 }]
}

export function removeStep(button: LayoutButton, index: number): void {
  const rest = steps(button).filter((_, i) => i !== index)
  if (rest.length > 0) button.steps = rest
  else delete button.steps
}

export function moveStep(button: LayoutButton, index: number, by: -1 | 1): void {
  const list = [...steps(button)]
  const to = index + by
  if (index < 0 || index >= list.length || to < 0 || to >= list.length) return
  ;[list[index], list[to]] = [list[to], list[index]]
  button.steps = list
}

// The long-press action, offered for the kinds that take one except sound buttons.
export function offersHoldAction(button: LayoutButton, actionTab: string): boolean {
  return HOLD_KINDS.includes(kindOf(button)) && actionTab !== 'sound'
}

export function offersSteps(button: LayoutButton, actionTab: string): boolean {
  return (hasAction(button) && actionTab !== 'clip' && actionTab !== 'page') || steps(button).length > 0
}

// What every commit of the editor does: the button runs the current action
// tab, except a monitor, which runs nothing.
export function applyActionTab(button: LayoutButton, actionTab: string): void {
  if (kindOf(button) !== 'monitor') button.actionType = actionTab
}
