import { isImageDataUrl, sanitizeIcon } from '../layout/iconRule'
import { isHexColor, type LayoutButton } from '../layout/types'
import { isNumber, isObject, nonEmptyText, type JsonObject } from '../util/jsonValue'
import { isActionType, isButtonKind, type ButtonKind } from './kinds'
import { normalizedLinkUrl } from './linkUrl'

// A button record as the dashboard writes it: what a layout file may bring
// in is cut down to the keys the editor and the pads know, each inside its
// rule. Keys that are absent stay absent.

type Json = JsonObject

const DEFAULT_COLOUR = '#1e293b'

// Cuts a text to that many characters (code points, so no half characters).
export function cutText(text: string, max: number): string {
  const chars = Array.from(text)
  return chars.length > max ? chars.slice(0, max).join('') : text
}

function clampNumber(value: unknown, low: number, high: number): number | undefined {
  return isNumber(value) ? Math.min(Math.max(value, low), high) : undefined
}

function text(value: unknown): string | undefined {
  return typeof value === 'string' ? value : undefined
}

// Sets only the members whose value is not undefined, in the order given.
function compact(entries: Array<[string, unknown]>): Json {
  const out: Json = {}
  for (const [key, value] of entries) if (value !== undefined) out[key] = value
  return out
}

const ACTION_TEXT_KEYS = ['shortcutValue', 'mediaAction', 'appPath', 'commandValue'] as const

// The action members shared by a button, a step, a long-press action and a
// toggle's off action.
function actionMembers(raw: Json): Array<[string, unknown]> {
  return [
    ...ACTION_TEXT_KEYS.map((k): [string, unknown] => [k, text(raw[k])]),
    ['linkUrl', normalizedLinkUrl(raw.linkUrl)],
    ['boardId', text(raw.boardId)],
    ['textValue', text(raw.textValue)],
    ['pageId', text(raw.pageId)],
  ]
}

// An action, or nothing when it names no known action type.
export function sanitizeAction(raw: unknown): Json | undefined {
  if (!isObject(raw) || !isActionType(raw.actionType)) return undefined
  return compact([['actionType', raw.actionType], ...actionMembers(raw)])
}

export function sanitizeStep(raw: unknown): Json | undefined {
  const action = sanitizeAction(raw)
  if (!action) return undefined
  const delay = (raw as Json).delayMs
  return { ...action, delayMs: isNumber(delay) ? Math.max(0, delay) : 0 }
}

function sanitizeSteps(raw: unknown): Json[] | undefined {
  if (!Array.isArray(raw)) return undefined
  const steps = raw.map(sanitizeStep).filter((s): s is Json => s !== undefined)
  return steps.length > 0 ? steps : undefined
}

function monitorConfig(c: Json): Json {
  return {
    metricType: c.metricType === 'ram_percent' ? 'ram_percent' : 'cpu_percent',
    intervalMs: isNumber(c.intervalMs) && c.intervalMs >= 1000 ? c.intervalMs : 5000,
  }
}

function sliderConfig(c: Json): Json {
  const min = isNumber(c.min) ? c.min : 0
  const max = isNumber(c.max) && c.max > min ? c.max : min + 100
  return compact([
    ['min', min],
    ['max', max],
    ['step', isNumber(c.step) && c.step > 0 ? c.step : 1],
    ['initial', clampNumber(c.initial, min, max)],
  ])
}

function toggleConfig(c: Json): Json {
  return compact([
    ['onLabel', text(c.onLabel)],
    ['onIcon', c.onIcon === undefined ? undefined : sanitizeIcon(c.onIcon)],
    ['onColor', text(c.onColor)],
    ['offAction', sanitizeAction(c.offAction)],
  ])
}

function counterConfig(c: Json): Json {
  return compact([
    ['start', isNumber(c.start) ? c.start : 0],
    ['step', isNumber(c.step) && c.step !== 0 ? c.step : 1],
    ['runAction', c.runAction === true ? true : undefined],
  ])
}

function timerConfig(c: Json): Json {
  const seconds = isNumber(c.seconds) ? Math.trunc(c.seconds) : 0
  return compact([
    ['mode', c.mode === 'countdown' ? 'countdown' : 'stopwatch'],
    ['seconds', seconds >= 1 ? seconds : 300],
    ['runAction', c.runAction === true ? true : undefined],
  ])
}

function clockConfig(c: Json): Json {
  return { hour12: c.hour12 === true, showSeconds: c.showSeconds === true, showDate: c.showDate === true }
}

const CUSTOM_DISPLAYS = ['text', 'gauge', 'slider', 'switch']
const CUSTOM_COMMANDS = ['readCommand', 'writeCommand', 'onCommand', 'offCommand'] as const
const COMMAND_LIMIT = 2000

function commandText(value: unknown): string | undefined {
  return typeof value === 'string' && value.trim() !== '' ? cutText(value, COMMAND_LIMIT) : undefined
}

// An absent max takes the default range where it lies above min; any other
// max that is not above min gives the smallest range.
function customMax(max: unknown, min: number): number {
  if (isNumber(max) && max > min) return max
  return max === undefined && min < 100 ? 100 : min + 1
}

function customConfig(c: Json): Json {
  const min = isNumber(c.min) ? c.min : 0
  const max = customMax(c.max, min)
  const commands = Object.fromEntries(CUSTOM_COMMANDS.map((k) => [k, commandText(c[k])]))
  return compact([
    ['display', CUSTOM_DISPLAYS.includes(c.display as string) ? c.display : 'text'],
    ['readCommand', commands.readCommand],
    ['intervalMs', clampNumber(c.intervalMs, 500, 3_600_000) ?? 2000],
    ['min', min],
    ['max', max],
    ['step', isNumber(c.step) && c.step >= 0.001 ? c.step : 1],
    ['unit', typeof c.unit === 'string' ? cutText(c.unit, 8) : undefined],
    ['writeCommand', commands.writeCommand],
    ['onCommand', commands.onCommand],
    ['offCommand', commands.offCommand],
  ])
}

function relayConfig(c: Json): Json {
  return compact([
    ['data', 'audio'],
    ['direction', 'toPhone'],
    ['onOutputLost', c.onOutputLost === 'switch' ? 'switch' : undefined],
    ['showOutputName', c.showOutputName === false ? false : undefined],
  ])
}

const KIND_CONFIG: Partial<Record<ButtonKind, [string, (c: Json) => Json]>> = {
  monitor: ['monitorConfig', monitorConfig],
  slider: ['sliderConfig', sliderConfig],
  toggle: ['toggleConfig', toggleConfig],
  counter: ['counterConfig', counterConfig],
  timer: ['timerConfig', timerConfig],
  clock: ['clockConfig', clockConfig],
  custom: ['customConfig', customConfig],
  relay: ['relayConfig', relayConfig],
}

// The settings object of a kind brought inside that kind's rules (the editor
// writes its fields through it); unchanged for a kind without settings.
export function withinKindRules(kind: ButtonKind, config: Json): Json {
  const entry = KIND_CONFIG[kind]
  return entry ? entry[1](config) : config
}

// The settings of the button's own kind; those of other kinds are dropped.
function kindConfig(kind: ButtonKind, raw: Json): Array<[string, unknown]> {
  const entry = KIND_CONFIG[kind]
  if (!entry) return []
  const [key, rule] = entry
  return [[key, rule(isObject(raw[key]) ? raw[key] : {})]]
}

const ICON_SIZINGS = ['normal', 'cover', 'contain', 'fill']

function integerAtLeastZero(value: unknown): number | undefined {
  return isNumber(value) ? Math.max(0, Math.trunc(value)) : undefined
}

function positiveInteger(value: unknown): number | undefined {
  const n = isNumber(value) ? Math.trunc(value) : 0
  return n > 0 ? n : undefined
}

export interface SanitizeEnv {
  now: number
}

// One button of an imported layout file. `index` is its place in its list.
export function sanitizeButton(raw: Json, index: number, env: SanitizeEnv): LayoutButton {
  const kind: ButtonKind = isButtonKind(raw.buttonKind) ? raw.buttonKind : 'action'
  return compact([
    ['id', nonEmptyText(raw.id) ?? `btn_${env.now}_${index}`],
    ['label', text(raw.label) ?? `Button ${index + 1}`],
    ['icon', sanitizeIcon(raw.icon)],
    ['backgroundColor', text(raw.backgroundColor) ?? DEFAULT_COLOUR],
    ['actionType', isActionType(raw.actionType) ? raw.actionType : 'shortcut'],
    ['buttonKind', kind],
    ...actionMembers(raw),
    ...kindConfig(kind, raw),
    ['iconSizing', ICON_SIZINGS.includes(raw.iconSizing as string) ? raw.iconSizing : undefined],
    ['cornerRadius', clampNumber(raw.cornerRadius, 0, 32)],
    ['bgOpacity', clampNumber(raw.bgOpacity, 0.3, 1)],
    ['iconColor', isHexColor(raw.iconColor) ? raw.iconColor : undefined],
    ['textColor', isHexColor(raw.textColor) ? raw.textColor : undefined],
    ['bgImage', isImageDataUrl(raw.bgImage) ? raw.bgImage : undefined],
    ['contentScale', clampNumber(raw.contentScale, 0.5, 2)],
    ['holdAction', sanitizeAction(raw.holdAction)],
    ['steps', sanitizeSteps(raw.steps)],
    ['hideLabel', raw.hideLabel === true ? true : undefined],
    ['note', typeof raw.note === 'string' ? cutText(raw.note, 300) : undefined],
    ['x', integerAtLeastZero(raw.x)],
    ['y', integerAtLeastZero(raw.y)],
    ['w', positiveInteger(raw.w)],
    ['h', positiveInteger(raw.h)],
  ]) as LayoutButton
}

// Every entry of a list of buttons that is an object, sanitised.
export function sanitizeButtons(raw: unknown, env: SanitizeEnv): LayoutButton[] | unknown {
  if (!Array.isArray(raw)) return raw
  return raw.flatMap((b, i) => (isObject(b) ? [sanitizeButton(b, i, env)] : []))
}
