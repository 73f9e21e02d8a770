import type { LayoutButton } from '../layout/types'
import type { AudioOutputRecord } from '../native/commands'
import { isObject } from '../util/jsonValue'
import { formatClockDate, formatClockTime, formatDuration } from './tileFace'

// What a display kind's tile shows: its icon, its value and the label under
// it. Other kinds draw their own icon and label.

export interface DisplayFace {
  icon: string
  value: string
  label: string
  date?: string
}

export interface FaceInputs {
  metrics: { cpu_percent: number; ram_percent: number }
  phones: readonly AudioOutputRecord[]
  now: Date
  locale: string
}

const CUSTOM_ICONS: Record<string, string> = {
  gauge: 'lucide:gauge',
  slider: 'lucide:sliders-horizontal',
  switch: 'lucide:power',
  text: 'lucide:terminal',
}

function settings(button: LayoutButton, key: string): Record<string, unknown> {
  const value = button[key]
  return isObject(value) ? value : {}
}

function labelOr(button: LayoutButton, fallback: string): string {
  if (button.hideLabel === true) return ''
  return typeof button.label === 'string' && button.label !== '' ? button.label : fallback
}

// The output name the relay tile shows: of the first pad that plays, else of the first pad.
export function relayOutputName(phones: readonly AudioOutputRecord[]): string {
  const pad = phones.find((p) => p.status === 'playing') ?? phones[0]
  return pad?.current?.name || '--'
}

export function displayFace(button: LayoutButton, inputs: FaceInputs): DisplayFace | null {
  const own = typeof button.label === 'string' && button.hideLabel !== true ? button.label : ''
  switch (button.buttonKind) {
    case 'monitor': {
      const ram = settings(button, 'monitorConfig').metricType === 'ram_percent'
      const value = ram ? inputs.metrics.ram_percent : inputs.metrics.cpu_percent
      return { icon: ram ? 'mdi:memory' : 'mdi:cpu-64-bit', value: `${Math.round(value)}%`, label: labelOr(button, 'Monitor') }
    }
    case 'counter': {
      const start = settings(button, 'counterConfig').start
      return { icon: 'lucide:hash', value: String(typeof start === 'number' ? start : 0), label: own }
    }
    case 'timer': {
      const c = settings(button, 'timerConfig')
      const countdown = c.mode === 'countdown'
      const seconds = countdown && typeof c.seconds === 'number' ? c.seconds : 0
      return { icon: countdown ? 'lucide:hourglass' : 'lucide:timer', value: formatDuration(seconds), label: own }
    }
    case 'clock': {
      const c = settings(button, 'clockConfig')
      return {
        icon: 'lucide:clock',
        value: formatClockTime(inputs.now, c),
        label: own,
        date: c.showDate === true ? formatClockDate(inputs.now, inputs.locale) : undefined,
      }
    }
    case 'custom': {
      const c = settings(button, 'customConfig')
      const display = typeof c.display === 'string' && CUSTOM_ICONS[c.display] ? c.display : 'text'
      const unit = typeof c.unit === 'string' ? c.unit : ''
      return { icon: CUSTOM_ICONS[display], value: display === 'switch' ? 'OFF' : `--${unit}`, label: own }
    }
    case 'relay': {
      const hidden = settings(button, 'relayConfig').showOutputName === false
      return { icon: 'mdi:speaker-wireless', value: hidden ? '' : relayOutputName(inputs.phones), label: labelOr(button, 'Remote speaker') }
    }
    default:
      return null
  }
}
