import { t } from '../i18n'
import { listen, type EventHandler, type Unlisten } from '../native/bridge'
import type { useDialogsStore } from '../stores/dialogs'
import type { useInputPermissionStore } from '../stores/inputPermission'
import type { useLayoutStore } from '../stores/layout'
import type { ListenerBindError, useServerStore } from '../stores/server'
import { useToastStore } from '../stores/toast'
import { STORAGE_KEYS } from '../util/storage'

export interface DashboardStores {
  layout: ReturnType<typeof useLayoutStore>
  server: ReturnType<typeof useServerStore>
  permission: ReturnType<typeof useInputPermissionStore>
  dialogs: ReturnType<typeof useDialogsStore>
}

type Payload = Record<string, unknown>

function field(payload: unknown, name: string): unknown {
  return typeof payload === 'object' && payload !== null ? (payload as Payload)[name] : undefined
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : ''
}

export function mentionsAccessibility(payload: unknown): boolean {
  const message = text(field(payload, 'error')) || text(field(payload, 'message'))
  return message.toLowerCase().includes('accessibility')
}

export function clipReceivedMessage(payload: unknown): string {
  const from = text(field(payload, 'from')) || t('clip.phone')
  switch (field(payload, 'kind')) {
    case 'file':
      return t('clip.receivedFile', { name: text(field(payload, 'name')), from })
    case 'image':
      return t('clip.receivedImage', { from })
    default:
      return t('clip.receivedText', { from })
  }
}

// The native events the dashboard follows while it is mounted, in the order
// they are registered, each with what it does.
export function dashboardEventHandlers(s: DashboardStores): Array<[string, EventHandler]> {
  return [
    ['client-count-changed', (p) => {
      const count = field(p, 'count')
      if (typeof count === 'number') s.server.deviceCount = count
    }],
    ['server-ready', (p) => {
      const port = field(p, 'port')
      if (typeof port === 'number') s.server.onReady(port)
    }],
    ['server-error', (p) => s.server.onError(p as ListenerBindError)],
    ['action-error', (p) => {
      if (mentionsAccessibility(p)) void s.permission.flagRecovery()
    }],
    ['sound-imported', (p) => {
      const buttonId = field(p, 'buttonId')
      const path = field(p, 'path')
      if (typeof buttonId === 'string' && typeof path === 'string') void s.layout.applyImportedSound(buttonId, path)
    }],
    ['clip-received', (p) => useToastStore().show('info', clipReceivedMessage(p))],
    ['board-changed', (p) => {
      if (typeof p === 'string') void s.layout.setBoard(p)
    }],
    ['lan-ip-changed', (p) => s.server.applyAddress(p)],
    ['accent-changed', (p) => s.layout.applyRemoteAccent(typeof p === 'string' ? p : null)],
    ['tray-open', (p) => s.dialogs.openFromTray(p)],
    // Another dashboard (another browser, the other shell) wrote the storage.
    ['page-storage-changed', (p) => {
      const keys = field(p, 'keys')
      if (Array.isArray(keys) && keys.includes(STORAGE_KEYS.layout)) void s.layout.followOtherSaves()
    }],
  ]
}

// Registers every handler in order; a registration that fails is logged and skipped.
export async function listenAll(handlers: Array<[string, EventHandler]>): Promise<Unlisten[]> {
  const unlistens: Unlisten[] = []
  for (const [event, handler] of handlers) {
    try {
      unlistens.push(await listen(event, handler))
    } catch (error) {
      console.error(`Failed to listen for ${event}:`, error)
    }
  }
  return unlistens
}
