import type { ServerConfig } from '../stores/server'

// The network section's drafts, their validation and whether they differ
// from what runs.

export interface NetworkDrafts {
  wsPort: string
  webEnabled: boolean
  webPort: string
}

export const INITIAL_DRAFTS: NetworkDrafts = { wsPort: '8089', webEnabled: false, webPort: '8090' }

// A translation key with its arguments.
export interface KeyedText {
  key: string
  args?: Record<string, unknown>
}

const DIGITS = /^\d+$/

export function draftsOf(config: ServerConfig): NetworkDrafts {
  return { wsPort: String(config.wsPort), webEnabled: config.webEnabled, webPort: String(config.webPort) }
}

// The error of one port text; `label` is the field's translated label.
export function portError(text: string, label: string): KeyedText | null {
  const trimmed = text.trim()
  if (!DIGITS.test(trimmed)) return { key: 'serverConfig.portMustBeInt', args: { label } }
  const port = Number(trimmed)
  if (port < 1024 || port > 65535) return { key: 'serverConfig.portOutOfRange', args: { label } }
  return null
}

export function formError(d: NetworkDrafts, labels: { ws: string; web: string }): KeyedText | null {
  const ws = portError(d.wsPort, labels.ws)
  if (ws) return ws
  const web = portError(d.webPort, labels.web)
  if (web) return web
  if (d.webEnabled && Number(d.wsPort.trim()) === Number(d.webPort.trim())) return { key: 'serverConfig.portsMustDiffer' }
  return null
}

// Untrimmed, as the drafts are compared: only digits equal to what runs
// count as no change.
function digitsEqual(text: string, value: number): boolean {
  return DIGITS.test(text) && Number(text) === value
}

// With no running port the server is starting (always pending), unless it
// failed to listen: then only drafts that differ from the saved
// configuration are changes, the failure being shown as what it is.
export function hasPendingChanges(
  d: NetworkDrafts, saved: ServerConfig, runningPort: number | null, bindFailed = false,
): boolean {
  const port = runningPort ?? (bindFailed ? saved.wsPort : null)
  if (port == null) return true
  return !(digitsEqual(d.wsPort, port) && d.webEnabled === saved.webEnabled && digitsEqual(d.webPort, saved.webPort))
}

export function configOf(d: NetworkDrafts): ServerConfig {
  return { wsPort: Number(d.wsPort.trim()), webEnabled: d.webEnabled, webPort: Number(d.webPort.trim()) }
}

export type StatusTone = 'error' | 'pending' | 'plain'

export interface NetworkStatus {
  text: KeyedText
  tone: StatusTone
}

export interface FlowState {
  saving: boolean
  restarting: boolean
  error: KeyedText | null
  pending: boolean
  lastSaveFailed: boolean
  // The listener's bind error as shown, when it failed to listen.
  bindError?: string | null
}

export function networkStatus(s: FlowState): NetworkStatus {
  const tone: StatusTone = s.error || s.lastSaveFailed || (s.bindError && !s.pending) ? 'error' : s.pending ? 'pending' : 'plain'
  if (s.saving) return { text: { key: 'serverConfig.writing' }, tone }
  if (s.restarting) return { text: { key: 'serverConfig.waitingRestart' }, tone }
  if (s.error) return { text: s.error, tone }
  if (s.pending) return { text: { key: 'serverConfig.willRestart' }, tone }
  if (s.bindError) return { text: { key: 'serverConfig.notListeningWhy', args: { error: s.bindError } }, tone }
  return { text: { key: 'serverConfig.noChanges' }, tone }
}

export const RESTART_DELAY_MS = 450
export const RESTART_TIMEOUT_MS = 5000

// The restart call raced against its time limit.
export function withRestartTimeout<T>(call: Promise<T>, ms = RESTART_TIMEOUT_MS): Promise<T> {
  let timer: ReturnType<typeof setTimeout> | undefined
  const limit = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error('Restart IPC timed out after 5 seconds')), ms)
  })
  return Promise.race([call, limit]).finally(() => clearTimeout(timer))
}
