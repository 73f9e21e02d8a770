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
  // The chosen path, or null when the user cancelled.
  save: (options: { defaultPath?: string; filters?: FileFilter[] }) => invoke<string | null>('dialog.save', { ...options }),
  ask: (message: string, options: { title?: string; kind?: 'info' | 'warning' | 'error' } = {}) =>
    invoke<boolean>('dialog.ask', { message, ...options }),
}
