import type { Layout, LayoutButton } from '../layout/types'
import type { JsonObject } from '../util/jsonValue'
import { invoke } from './bridge'

// The companion's IPC commands, one function each: the command's name, its
// arguments as the native side reads them (lowerCamelCase keys) and the shape
// of its result. A failing command rejects with its error text, usually
// "natv.<key>|<detail>".

export interface ServerConfig {
  wsPort: number
  webEnabled: boolean
  webPort: number
}

export interface ListenerBindError {
  port: number
  error: string
}

export interface ServerInfo {
  ip?: string | null
  port?: number
  configuredWsPort?: number
  runningWsPort?: number | null
  webEnabled?: boolean
  webPort?: number
  wsReady?: boolean
  webReady?: boolean
  wsBindError?: ListenerBindError | null
  webBindError?: ListenerBindError | null
}

export interface InputPermissionDiagnostics {
  trusted: boolean
  bundleIdentifier: string
  executablePath: string | null
  appBundlePath: string | null
  isPackagedApp: boolean
  recommendedAction: string
}

// One connected pad, as the client list and "clients-changed" report it.
export interface ConnectedClient {
  conn: string
  ip: string
  connectedAt: number
  name: string | null
  platform: string | null
  standby: boolean
}

export interface AudioOutput {
  id: string
  name: string
}

// One pad's audio outputs as the pad reported them.
export interface AudioOutputRecord {
  clientId: string
  deviceName?: string
  status?: string
  current?: AudioOutput | null
  outputs: AudioOutput[]
  canSelect?: boolean
  canShowPicker?: boolean
  volume?: number
  volumeSync?: boolean
  boost?: boolean
  [key: string]: unknown
}

// A change of a pad's playback volume; a missing member means no change.
export interface AudioVolumeChange {
  volume?: number | null
  sync?: boolean | null
  boost?: boolean | null
}

export interface InstalledApp {
  name: string
  path: string
  icon: string | null
  publisher: string | null
}

// The layout document as stored: the dashboard's own or one read back from storage.
export type LayoutDocument = Layout | JsonObject

// Layout and export
export const saveLayoutConfig = (layout: LayoutDocument) => invoke<null>('save_layout_config', { layout })
export const exportLayoutToPath = (path: string, layout: LayoutDocument) =>
  invoke<null>('export_layout_to_path', { path, layout })

// Pads
export const getClients = () => invoke<ConnectedClient[]>('get_clients')
export const getActiveConnectionCount = () => invoke<number>('get_active_connection_count')
// Whether a pad with that connection id was there to disconnect.
export const disconnectClient = (conn: string) => invoke<boolean>('disconnect_client', { conn })

// Audio
export const getAudioOutputs = () => invoke<AudioOutputRecord[]>('get_audio_outputs')
export const setAudioOutput = (clientId: string, outputId: string) =>
  invoke<null>('set_audio_output', { clientId, outputId })
// The empty client id stops the stream.
export const setAudioTarget = (clientId: string) => invoke<null>('set_audio_target', { clientId })
export const setAudioVolume = (clientId: string, change: AudioVolumeChange) =>
  invoke<null>('set_audio_volume', {
    clientId,
    volume: change.volume ?? null,
    sync: change.sync ?? null,
    boost: change.boost ?? null,
  })
export const pcVolumeSupported = () => invoke<boolean>('pc_volume_supported')

// Preferences, tray and language
export const getRunInBackground = () => invoke<boolean>('get_run_in_background')
export const setRunInBackground = (enabled: boolean) => invoke<null>('set_run_in_background', { enabled })
export const getAudioNormalize = () => invoke<boolean>('get_audio_normalize')
export const setAudioNormalize = (enabled: boolean) => invoke<null>('set_audio_normalize', { enabled })
export const refreshTray = () => invoke<null>('refresh_tray')
export const setAppLocale = (locale: string) => invoke<null>('set_app_locale', { locale })

// Server
export const getServerConfig = () => invoke<ServerConfig>('get_server_config')
export const saveServerConfig = (config: ServerConfig) => invoke<null>('save_server_config', { config })
export const getServerInfo = () => invoke<ServerInfo>('get_server_info')

// Buttons and input
export const executeButtonAction = (button: LayoutButton) => invoke<null>('execute_button_action', { button })
export const setShortcutCapture = (enabled: boolean) => invoke<null>('set_shortcut_capture', { enabled })
export const probeInputPermission = () => invoke<boolean>('probe_input_permission')
export const getInputPermissionDiagnostics = () =>
  invoke<InputPermissionDiagnostics>('get_input_permission_diagnostics')
export const requestInputPermission = () => invoke<boolean>('request_input_permission')
// Rejects on this platform ("natv.macosOnly|").
export const openAccessibilitySettings = () => invoke<null>('open_accessibility_settings')
export const openExternalLink = (url: string) => invoke<null>('open_external_link', { url })

// Programs and shortcuts for app buttons
export const listInstalledApps = () => invoke<InstalledApp[]>('list_installed_apps')
export const resolveShortcut = (lnkPath: string) => invoke<string>('resolve_shortcut', { lnkPath })
export const readClipboardFiles = () => invoke<string[]>('read_clipboard_files')
export const listAppleShortcuts = () => invoke<string[]>('list_apple_shortcuts')
