import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest'
import { UPDATE_PROGRESS_EVENT } from '../../src/native/services'
import { useAppInfoStore } from '../../src/stores/appInfo'
import { useUpdaterStore } from '../../src/stores/updater'
import { FakeBridge, removeBridge, settle } from '../fakeBridge'

let bridge: FakeBridge

beforeEach(() => {
  setActivePinia(createPinia())
  bridge = new FakeBridge().install()
  useAppInfoStore().version = '26.11.2622'
  vi.spyOn(console, 'error').mockImplementation(() => undefined)
})
afterEach(() => {
  removeBridge()
  vi.restoreAllMocks()
})

const OFFER = { rid: 7, currentVersion: '26.11.2622', version: '26.11.2623', body: 'notes' }

describe('check', () => {
  test.each<[string, Record<string, unknown>, string, Record<string, unknown> | null]>([
    ['the service offers an update', { 'updater.check': OFFER }, 'available', { version: '26.11.2623', rid: 7, body: 'notes' }],
    ['the service has none', { 'updater.check': null }, 'no-update', null],
    ['the service fails and the manifest names a newer version with a v', { 'updater.check': new Error('bad signature'), 'updater.latestVersion': { version: 'v26.11.2623' } }, 'available', { version: '26.11.2623', isManual: true, body: '' }],
    ['the service fails and the manifest names this version', { 'updater.check': new Error('x'), 'updater.latestVersion': { version: '26.11.2622' } }, 'no-update', null],
    ['both fail', { 'updater.check': new Error('x'), 'updater.latestVersion': new Error('offline') }, 'error', null],
    ['the manifest names no version', { 'updater.check': new Error('x'), 'updater.latestVersion': { version: 'v' } }, 'error', null],
  ])('%s', async (_name, answers, state, offer) => {
    for (const [command, answer] of Object.entries(answers)) bridge.answer(command, answer)
    const updater = useUpdaterStore()
    await updater.checkForUpdates()
    expect(updater.state).toBe(state)
    if (offer) expect(updater.update).toMatchObject(offer)
    if (state === 'error') expect(updater.errorMsg).toBe('updater.checkFailed')
  })

  test('the reason of a failed service is kept, its white space folded', async () => {
    bridge.answer('updater.check', new Error('signature\n  mismatch'))
    bridge.answer('updater.latestVersion', { version: '26.11.2623' })
    const updater = useUpdaterStore()
    await updater.checkForUpdates()
    expect(updater.fallbackReason).toBe('signature mismatch')
  })

  test('a check while one runs does nothing', async () => {
    let release!: (v: unknown) => void
    bridge.answer('updater.check', () => new Promise((resolve) => (release = resolve)))
    const updater = useUpdaterStore()
    const first = updater.checkForUpdates()
    await updater.checkForUpdates()
    expect(bridge.callsOf('updater.check')).toHaveLength(1)
    release(null)
    await first
  })
})

describe('install', () => {
  test('progress events move the bar; the end restarts the program', async () => {
    bridge.answer('updater.check', OFFER)
    const updater = useUpdaterStore()
    await updater.checkForUpdates()
    let finish!: (v: unknown) => void
    bridge.answer('updater.downloadAndInstall', () => new Promise((resolve) => (finish = resolve)))
    const done = updater.startInstall()
    await settle()
    expect(updater.state).toBe('downloading')
    bridge.emit(UPDATE_PROGRESS_EVENT, { event: 'Started', data: { contentLength: 200 } })
    bridge.emit(UPDATE_PROGRESS_EVENT, { event: 'Progress', data: { chunkLength: 50 } })
    expect(updater.progressPct).toBe(25)
    bridge.emit(UPDATE_PROGRESS_EVENT, { event: 'Finished' })
    expect(updater.state).toBe('ready')
    finish(null)
    await done
    expect(bridge.callsOf('updater.downloadAndInstall')).toEqual([{ rid: 7 }])
    expect(bridge.order.at(-1)).toBe('process.relaunch')
    expect(bridge.listening(UPDATE_PROGRESS_EVENT)).toBe(0)
  })

  test('a download without a length shows 0 % and still finishes', async () => {
    bridge.answer('updater.check', OFFER)
    const updater = useUpdaterStore()
    await updater.checkForUpdates()
    bridge.answer('updater.downloadAndInstall', () => {
      bridge.emit(UPDATE_PROGRESS_EVENT, { event: 'Started', data: {} })
      bridge.emit(UPDATE_PROGRESS_EVENT, { event: 'Progress', data: { chunkLength: 10 } })
      expect(updater.progressPct).toBe(0)
      return null
    })
    await updater.startInstall()
    expect(updater.state).toBe('ready')
  })

  test('a failed install ends in the manual offer with the page opened', async () => {
    bridge.answer('updater.check', OFFER)
    const updater = useUpdaterStore()
    await updater.checkForUpdates()
    bridge.answer('updater.downloadAndInstall', new Error('archive signature does not match'))
    await updater.startInstall()
    expect(updater.state).toBe('available')
    expect(updater.update).toMatchObject({ version: '26.11.2623', currentVersion: '26.11.2622', body: '', isManual: true })
    expect(updater.fallbackReason).toBe('archive signature does not match')
    expect(bridge.order).toContain('updater.openDownloadPage')
    expect(bridge.order).not.toContain('process.relaunch')
  })

  test('a manual offer only opens the download page', async () => {
    bridge.answer('updater.check', new Error('x'))
    bridge.answer('updater.latestVersion', { version: '27.0' })
    const updater = useUpdaterStore()
    await updater.checkForUpdates()
    await updater.startInstall()
    expect(updater.state).toBe('available')
    expect(bridge.callsOf('updater.openDownloadPage')).toHaveLength(1)
    expect(bridge.order).not.toContain('updater.downloadAndInstall')
  })
})
