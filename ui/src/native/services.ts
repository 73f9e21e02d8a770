import { invoke } from './bridge'

// Framework services, invoked through the bridge as "<service>.<operation>".
// Sizes are logical pixels.

export interface LogicalSize {
  width: number
  height: number
}

export const appService = {
  version: () => invoke<string>('app.version'),
  identifier: () => invoke<string>('app.identifier'),
}

export const autostartService = {
  isEnabled: () => invoke<boolean>('autostart.isEnabled'),
  enable: () => invoke<null>('autostart.enable'),
  disable: () => invoke<null>('autostart.disable'),
}

export const webviewService = {
  setZoom: (factor: number) => invoke<null>('webview.setZoom', { factor }),
}

export const windowService = {
  innerSize: () => invoke<LogicalSize>('window.innerSize'),
  setSize: (size: LogicalSize) => invoke<null>('window.setSize', { ...size }),
  setMinSize: (size: LogicalSize) => invoke<null>('window.setMinSize', { ...size }),
  // The monitor that holds the window, or null when it cannot be told.
  currentMonitor: () => invoke<LogicalSize | null>('window.currentMonitor'),
}

export interface FileFilter {
  name: string
  extensions: string[]
}

export const dialogService = {
  // The chosen file (or files), or null when the user cancelled.
  open: (options: { multiple?: boolean; directory?: boolean; filters?: FileFilter[] }) =>
    invoke<string | string[] | null>('dialog.open', { ...options }),
  // The chosen path, or null when the user cancelled.
  save: (options: { defaultPath?: string; filters?: FileFilter[] }) => invoke<string | null>('dialog.save', { ...options }),
  ask: (message: string, options: { title?: string; kind?: 'info' | 'warning' | 'error' } = {}) =>
    invoke<boolean>('dialog.ask', { message, ...options }),
}

export const processService = {
  // Starts the program again in place; the answer comes before it goes.
  relaunch: () => invoke<null>('process.relaunch'),
}

// An update that the updater service offers; `rid` is its handle.
export interface UpdateMetadata {
  rid: number
  currentVersion: string
  version: string
  date?: string | null
  body?: string | null
}

export type DownloadEvent =
  | { event: 'Started'; data: { contentLength?: number | null } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished' }

// The framework channel on which an update's download reports its progress.
export const UPDATE_PROGRESS_EVENT = 'vl://updater-progress'

export const updaterService = {
  // The offered update, or null when this version is the newest.
  check: () => invoke<UpdateMetadata | null>('updater.check'),
  // Resolves once the update is installed; progress arrives on UPDATE_PROGRESS_EVENT.
  downloadAndInstall: (rid: number) => invoke<null>('updater.downloadAndInstall', { rid }),
  // The plain version manifest of the maker's web site, fetched natively.
  latestVersion: () => invoke<{ version?: unknown }>('updater.latestVersion'),
  // Opens the built-in download page in the user's browser.
  openDownloadPage: () => invoke<null>('updater.openDownloadPage'),
}
