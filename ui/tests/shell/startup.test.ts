import { flushPromises } from '@vue/test-utils'
import type { App as VueApp } from 'vue'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import App from '../../src/App.vue'
import { setLocale } from '../../src/i18n'
import { createDashboardRouter } from '../../src/router'
import { pageStorageFailure, SIGN_IN_REQUIRED_EVENT, signInRequired } from '../../src/shell/signIn'
import { startDashboard, startDashboardWithStorage } from '../../src/shell/startup'
import { detachPageStorage } from '../../src/util/storage'
import { useDialogsStore } from '../../src/stores/dialogs'
import { useInputPermissionStore } from '../../src/stores/inputPermission'
import { useToastStore } from '../../src/stores/toast'
import { useServerStore } from '../../src/stores/server'
import { FakeBridge, removeBridge } from '../fakeBridge'

const DASHBOARD_EVENTS = [
  'client-count-changed', 'server-ready', 'server-error', 'action-error', 'sound-imported',
  'clip-received', 'board-changed', 'lan-ip-changed', 'accent-changed', 'tray-open', 'page-storage-changed',
]

function nativeSide(): FakeBridge {
  return new FakeBridge({
    'app.version': '26.11.2622',
    'app.identifier': 'com.orvane.velmora.app',
    'autostart.isEnabled': false,
    get_active_connection_count: 2,
    get_audio_outputs: [],
    pc_volume_supported: false,
    get_server_info: { ip: '192.168.1.20', port: 8089, configuredWsPort: 8089, runningWsPort: 8089, wsReady: true, wsBindError: null },
    get_server_config: { wsPort: 8089, webEnabled: false, webPort: 8090 },
    get_input_permission_diagnostics: { trusted: true },
    'window.currentMonitor': { width: 1920, height: 1080 },
    'window.innerSize': { width: 1280, height: 768 },
  })
}

let app: VueApp | null = null

async function start(): Promise<VueApp> {
  const el = document.createElement('div')
  document.body.appendChild(el)
  const router = createDashboardRouter()
  app = startDashboard({ root: App, router, registerIcons: () => undefined, mountPoint: el })
  await router.isReady()
  for (let i = 0; i < 5; i++) {
    await flushPromises()
    await new Promise((r) => setTimeout(r, 0))
  }
  return app
}

beforeEach(() => {
  localStorage.clear()
  setLocale('en')
  delete document.documentElement.dataset.mode
  window.location.hash = ''
})

afterEach(() => {
  app?.unmount()
  app = null
  removeBridge()
  vi.useRealTimers()
  signInRequired.value = false
  pageStorageFailure.value = null
  detachPageStorage()
})

describe('a page that the companion refuses', () => {
  // Started from nothing, such a page would push the built-in layout over
  // the saved one: it pushes nothing and says why.
  it('stays closed, pushing nothing, when the companion\'s storage cannot be read', async () => {
    const bridge = nativeSide().withStorage()
    bridge.storage!.failLoad = 'cannot read dashboard_storage.json: Permission denied (os error 13)'
    bridge.install()
    const el = document.createElement('div')
    document.body.appendChild(el)
    const router = createDashboardRouter()
    app = await startDashboardWithStorage({ root: App, router, registerIcons: () => undefined, mountPoint: el })
    await router.isReady()
    await flushPromises()
    expect(el.querySelector('[data-testid="storage-failure"]')?.textContent).toContain('Permission denied')
    expect(el.querySelector('[data-testid="top-bar"]')).toBeNull()
    expect(bridge.callsOf('save_layout_config')).toEqual([])
  })

  it('shows the not-signed-in state, saying where the sign-in link is, in place of the dashboard', async () => {
    nativeSide().install()
    await start()
    expect(document.querySelector('[data-testid="top-bar"]')).not.toBeNull()
    expect(document.querySelector('[data-testid="sign-in-required"]')).toBeNull()

    window.dispatchEvent(new Event(SIGN_IN_REQUIRED_EVENT))
    await flushPromises()
    const panel = document.querySelector('[data-testid="sign-in-required"]')
    expect(panel?.textContent).toContain('Not signed in')
    expect(panel?.textContent).toContain('dashboard.json')
    expect(panel?.textContent).toContain('make run')
    expect(document.querySelector('[data-testid="top-bar"]')).toBeNull()
    expect(document.querySelector('[data-testid="tile"]')).toBeNull()
  })
})

describe('start-up', () => {
  it('calls the native side in the documented order', async () => {
    const bridge = nativeSide().install()
    await start()
    const chains = [
      ['webview.setZoom', 'set_app_locale', 'save_layout_config'],
      ['webview.setZoom', 'window.currentMonitor', 'window.setMinSize', 'window.innerSize'],
      ['save_layout_config', 'listen:audio-outputs-changed', 'get_audio_outputs', 'pc_volume_supported'],
      [
        'save_layout_config',
        'app.version',
        'autostart.isEnabled',
        'get_active_connection_count',
        ...DASHBOARD_EVENTS.map((e) => `listen:${e}`),
        'get_server_info',
        'get_server_config',
        'get_input_permission_diagnostics',
      ],
    ]
    for (const chain of chains) expect(bridge.order.filter((c) => chain.includes(c))).toEqual(chain)
    expect(bridge.callsOf('webview.setZoom')).toEqual([{ factor: 1 }])
    expect(bridge.callsOf('window.setMinSize')).toEqual([{ width: 1172, height: 626 }])
    expect(bridge.callsOf('window.setSize')).toEqual([])
    expect(bridge.callsOf('app.identifier')).toHaveLength(1)
    expect(document.querySelectorAll('[data-testid="tile"]')).toHaveLength(9)
    expect(document.querySelector('[data-testid="endpoint"]')?.textContent).toBe('192.168.1.20:8089')
    expect(document.querySelector('[data-testid="devices-badge"]')?.textContent?.trim()).toBe('2 devices')
  })

  it('without the bridge opens with the server taken as listening on 8089', async () => {
    await start()
    const server = useServerStore()
    expect(server.listening).toBe(true)
    expect(server.runningPort).toBe(8089)
    expect(server.config).toEqual({ wsPort: 8089, webEnabled: false, webPort: 8090 })
    expect(document.querySelectorAll('[data-testid="tile"]')).toHaveLength(9)
    expect(document.querySelector('[data-testid="endpoint"]')?.textContent).toBe('—:8089')
  })

  it('falls back to the assumed server state when the start-up sequence fails', async () => {
    const bridge = nativeSide()
    bridge.answer('get_server_info', new Error('natv.unknown|down'))
    bridge.install()
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined)
    await start()
    expect(errors).toHaveBeenCalledWith('Failed initialization:', 'natv.unknown|down')
    expect(useServerStore().listening).toBe(true)
    expect(bridge.callsOf('get_input_permission_diagnostics')).toEqual([])
    errors.mockRestore()
  })

  it('keeps a reported bind error when only the configuration cannot be read', async () => {
    const bridge = nativeSide()
    bridge.answer('get_server_info', { ip: null, port: 8089, configuredWsPort: 8089, runningWsPort: null, wsReady: false, wsBindError: { port: 8089, error: 'in use' } })
    bridge.answer('get_server_config', new Error('bad file'))
    bridge.install()
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined)
    await start()
    const server = useServerStore()
    expect([server.listening, server.runningPort, server.bindError]).toEqual([false, null, { port: 8089, error: 'in use' }])
    expect(server.config).toEqual({ wsPort: 8089, webEnabled: false, webPort: 8090 })
    expect(document.querySelector('[data-testid="status-dot"]')?.getAttribute('data-online')).toBe('false')
    errors.mockRestore()
  })

  it('re-renders every text at once when the language changes', async () => {
    nativeSide().install()
    await start()
    const bar = () => document.querySelector('[data-testid="top-bar"]')?.textContent ?? ''
    expect(bar()).toContain('Your computer')
    setLocale('vi')
    await flushPromises()
    expect(bar()).toContain('Máy tính của bạn')
    expect(bar()).toContain('Đồng bộ')
  })

  it('opens dark for the default theme, but a stored colour mode wins', async () => {
    await start()
    expect(document.documentElement.dataset.mode).toBe('dark')
    app?.unmount()
    localStorage.setItem('vl-mode', 'light')
    await start()
    expect(document.documentElement.dataset.mode).toBe('light')
  })

  it('opens in the light mode for a stored "light" theme and marks the theme on the root', async () => {
    localStorage.setItem('theme', 'light')
    await start()
    expect(document.documentElement.dataset.mode).toBe('light')
    expect(document.documentElement.dataset.theme).toBe('light')
  })
})

describe('native events', () => {
  let bridge: FakeBridge
  beforeEach(async () => {
    bridge = nativeSide().install()
    await start()
  })

  it('keeps the server state and device count current', () => {
    const server = useServerStore()
    bridge.emit('client-count-changed', { count: 5 })
    expect(server.deviceCount).toBe(5)
    bridge.emit('server-error', { port: 8089, error: 'address in use' })
    expect([server.listening, server.runningPort, server.bindError]).toEqual([false, null, { port: 8089, error: 'address in use' }])
    bridge.emit('server-ready', { port: 9000 })
    expect([server.listening, server.runningPort, server.bindError]).toEqual([true, 9000, null])
    bridge.emit('lan-ip-changed', null)
    expect(server.address).toBe('—')
    bridge.emit('lan-ip-changed', '10.0.0.5')
    expect(server.address).toBe('10.0.0.5')
  })

  it.each([
    [{ kind: 'file', name: 'a.pdf', from: 'Pixel' }, 'Received a.pdf from Pixel, saved in Downloads/Velmora'],
    [{ kind: 'image', from: '' }, 'Image from the phone is on the clipboard'],
    [{ kind: 'text' }, 'Text from the phone is on the clipboard'],
  ])('shows a received clip %j as an info toast', (payload, message) => {
    bridge.emit('clip-received', payload)
    expect(useToastStore().latest).toMatchObject({ kind: 'info', message })
  })

  it('probes the input permission again only for an Accessibility action error, never showing a toast', async () => {
    const before = bridge.callsOf('get_input_permission_diagnostics').length
    bridge.emit('action-error', { buttonId: 'b', kind: 'error', error: 'natv.inputInit|boom' })
    await flushPromises()
    expect(bridge.callsOf('get_input_permission_diagnostics')).toHaveLength(before)
    bridge.emit('action-error', { buttonId: 'b', kind: 'error', error: 'needs ACCESSIBILITY permission' })
    await flushPromises()
    expect(bridge.callsOf('get_input_permission_diagnostics')).toHaveLength(before + 1)
    expect(useInputPermissionStore().recoveryFlagged).toBe(true)
    expect(useToastStore().latest).toBeNull()
  })

  it('answers "board-changed" for the active board with nothing', async () => {
    bridge.calls = []
    bridge.emit('board-changed', 'board_1')
    await flushPromises()
    expect(bridge.callsOf('save_layout_config')).toEqual([])
  })

  it('asks for the dialogs that the tray opens', () => {
    bridge.emit('tray-open', 'qr')
    bridge.emit('tray-open', 'settings')
    const dialogs = useDialogsStore()
    expect([dialogs.pairingOpen, dialogs.settingsOpen]).toEqual([true, true])
  })

  it('removes its listeners when the view goes away', () => {
    expect(bridge.listening('server-ready')).toBe(1)
    app?.unmount()
    app = null
    expect(bridge.listening('server-ready')).toBe(0)
  })
})

describe('input permission polling', () => {
  it('probes every 3 s while input is not trusted and stops once it is', async () => {
    let trusted = false
    const bridge = nativeSide()
    bridge.answer('get_input_permission_diagnostics', () => ({ trusted }))
    bridge.install()
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] })
    await start()
    const count = () => bridge.callsOf('get_input_permission_diagnostics').length
    expect(count()).toBe(1)
    await vi.advanceTimersByTimeAsync(3000)
    expect(count()).toBe(2)
    trusted = true
    await vi.advanceTimersByTimeAsync(3000)
    expect(count()).toBe(3)
    await vi.advanceTimersByTimeAsync(9000)
    expect(count()).toBe(3)
  })

  it('falls back to the plain probe when the diagnostics fail', async () => {
    const bridge = nativeSide()
    bridge.answer('get_input_permission_diagnostics', new Error('no'))
    bridge.answer('probe_input_permission', true)
    bridge.install()
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined)
    await start()
    expect(useInputPermissionStore().trusted).toBe(true)
    expect(warn).toHaveBeenCalledWith('get_input_permission_diagnostics failed, falling back:', 'no')
    warn.mockRestore()
  })

  it('probes again when the window gets focus', async () => {
    const bridge = nativeSide().install()
    await start()
    const before = bridge.callsOf('get_input_permission_diagnostics').length
    window.dispatchEvent(new Event('focus'))
    await flushPromises()
    expect(bridge.callsOf('get_input_permission_diagnostics')).toHaveLength(before + 1)
  })
})
