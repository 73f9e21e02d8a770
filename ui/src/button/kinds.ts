// The action types and button kinds that a button record may name, and the
// settings that a kind starts with.

export const ACTION_TYPES = [
  'shortcut', 'media', 'app', 'command', 'link', 'board', 'text', 'page', 'sound', 'system', 'clip', 'apple_shortcut',
] as const
export type ActionType = (typeof ACTION_TYPES)[number]

export const BUTTON_KINDS = [
  'action', 'monitor', 'slider', 'toggle', 'counter', 'timer', 'clock', 'label', 'relay', 'custom',
] as const
export type ButtonKind = (typeof BUTTON_KINDS)[number]

// Kinds that show something instead of running an action when pressed.
export const DISPLAY_KINDS: readonly ButtonKind[] = ['counter', 'timer', 'clock', 'label', 'monitor', 'relay', 'custom']
// Kinds that take a long-press action.
export const HOLD_KINDS: readonly ButtonKind[] = ['action', 'toggle', 'slider']

export function isActionType(value: unknown): value is ActionType {
  return typeof value === 'string' && (ACTION_TYPES as readonly string[]).includes(value)
}

export function isButtonKind(value: unknown): value is ButtonKind {
  return typeof value === 'string' && (BUTTON_KINDS as readonly string[]).includes(value)
}

export function isDisplayKind(value: unknown): boolean {
  return DISPLAY_KINDS.includes(value as ButtonKind)
}

// The key that holds each kind's own settings.
export const KIND_CONFIG_KEYS: Partial<Record<ButtonKind, string>> = {
  monitor: 'monitorConfig',
  slider: 'sliderConfig',
  toggle: 'toggleConfig',
  counter: 'counterConfig',
  timer: 'timerConfig',
  clock: 'clockConfig',
  custom: 'customConfig',
  relay: 'relayConfig',
}

export const CONFIG_KEYS: readonly string[] = Object.values(KIND_CONFIG_KEYS)

// The settings a button gets when its kind is chosen.
export function defaultKindConfig(kind: ButtonKind): Record<string, unknown> | undefined {
  switch (kind) {
    case 'monitor':
      return { metricType: 'cpu_percent', intervalMs: 5000 }
    case 'slider':
      return { min: 0, max: 100, step: 1 }
    case 'toggle':
      return { onColor: '#16a34a' }
    case 'counter':
      return { start: 0, step: 1 }
    case 'timer':
      return { mode: 'stopwatch', seconds: 300 }
    case 'clock':
      return { showSeconds: false }
    case 'custom':
      return { display: 'text', intervalMs: 2000, min: 0, max: 100, step: 1 }
    case 'relay':
      return { data: 'audio', direction: 'toPhone' }
    default:
      return undefined
  }
}

export const MEDIA_ACTIONS = ['prev', 'play_pause', 'next', 'volume_down', 'mute', 'volume_up', 'set_volume'] as const
export const CLIP_ACTIONS = ['pool', 'paste', 'grab'] as const
export const SYSTEM_ACTIONS = ['lock', 'sleep', 'shutdown', 'restart'] as const

// The button forms that an action type allows, in the order offered.
export function allowedKinds(actionType: string, mediaAction?: unknown): ButtonKind[] {
  switch (actionType) {
    case 'shortcut':
      return ['action', 'toggle']
    case 'media':
      if (mediaAction === 'set_volume') return ['slider']
      return mediaAction === 'mute' ? ['action', 'toggle'] : ['action']
    case 'command':
      return ['action', 'toggle', 'slider']
    case 'link':
      return ['action', 'slider']
    default:
      return ['action']
  }
}
