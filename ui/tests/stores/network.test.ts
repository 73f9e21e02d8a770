import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { setLocale } from '../../src/i18n'
import { useToastStore } from '../../src/stores/toast'
import { useNetworkStore } from '../../src/stores/network'
import { useServerStore } from '../../src/stores/server'
import { FakeBridge, removeBridge } from '../fakeBridge'

let bridge: FakeBridge

beforeEach(() => {
  localStorage.clear()
  setLocale('en')
  setActivePinia(createPinia())
  bridge = new FakeBridge().install()
  const server = useServerStore()
  server.config = { wsPort: 8089, webEnabled: false, webPort: 8090 }
  server.onReady(8089)
})
afterEach(() => {
  removeBridge()
  vi.useRealTimers()
})

describe('save and restart', () => {
  test('saves the drafts as numbers, then asks for the restart 450 ms later', async () => {
    vi.useFakeTimers()
    const network = useNetworkStore()
    network.drafts.wsPort = ' 9100 '
    expect(network.pending).toBe(true)
    await network.saveAndRestart()
    expect(bridge.callsOf('save_server_config')).toEqual([{ config: { wsPort: 9100, webEnabled: false, webPort: 8090 } }])
    expect(network.restartDialogOpen).toBe(true)
    expect(bridge.order).not.toContain('process.relaunch')
    await vi.advanceTimersByTimeAsync(450)
    expect(bridge.order).toContain('process.relaunch')
    expect(network.restartFailed).toBe(false)
  })

  test('a failed save keeps the drafts and shows the error', async () => {
    bridge.answer('save_server_config', new Error('disk full'))
    const network = useNetworkStore()
    network.drafts.wsPort = '9100'
    await network.saveAndRestart()
    expect(network.drafts.wsPort).toBe('9100')
    expect(network.status.tone).toBe('error')
    expect(useToastStore().latest?.message).toContain('disk full')
    expect(network.restartDialogOpen).toBe(false)
  })

  test('a restart that never answers ends in the failed state', async () => {
    vi.useFakeTimers()
    bridge.answer('process.relaunch', () => new Promise(() => undefined))
    const network = useNetworkStore()
    network.drafts.wsPort = '9100'
    await network.saveAndRestart()
    await vi.advanceTimersByTimeAsync(450 + 5000)
    expect(network.restartFailed).toBe(true)
    expect(network.restartMessage).toContain('Restart IPC timed out after 5 seconds')
  })

  test('a form error saves nothing', async () => {
    const network = useNetworkStore()
    network.drafts.wsPort = '80'
    await network.saveAndRestart()
    expect(bridge.callsOf('save_server_config')).toEqual([])
    expect(network.canSave).toBe(false)
  })
})
