import { afterEach, describe, expect, test, vi } from 'vitest'
import {
  formError, hasPendingChanges, networkStatus, portError, withRestartTimeout, type NetworkDrafts,
} from '../../src/settings/networkForm'

const labels = { ws: 'WS', web: 'WEB' }

describe('port validation', () => {
  test.each([
    [' 9000 ', null],
    ['1024', null],
    ['65535', null],
    ['9000a', 'serverConfig.portMustBeInt'],
    ['', 'serverConfig.portMustBeInt'],
    ['-1', 'serverConfig.portMustBeInt'],
    ['80', 'serverConfig.portOutOfRange'],
    ['70000', 'serverConfig.portOutOfRange'],
  ])('%j', (text, key) => {
    expect(portError(text, 'WS')?.key ?? null).toBe(key)
  })

  test.each<[string, NetworkDrafts, string | null]>([
    ['the WebSocket port first', { wsPort: 'x', webEnabled: true, webPort: 'y' }, 'serverConfig.portMustBeInt:WS'],
    ['then the web port, even with the web client off', { wsPort: '9000', webEnabled: false, webPort: '80' }, 'serverConfig.portOutOfRange:WEB'],
    ['equal ports with the web client off', { wsPort: '9000', webEnabled: false, webPort: '9000' }, null],
    ['equal ports with the web client on', { wsPort: '9000', webEnabled: true, webPort: ' 9000' }, 'serverConfig.portsMustDiffer:'],
  ])('%s', (_name, drafts, expected) => {
    const error = formError(drafts, labels)
    expect(error ? `${error.key}:${error.args?.label ?? ''}` : null).toBe(expected)
  })
})

describe('pending changes', () => {
  const saved = { wsPort: 8089, webEnabled: false, webPort: 8090 }
  test.each<[string, NetworkDrafts, number | null, boolean, boolean?]>([
    ['the drafts equal what runs', { wsPort: '8089', webEnabled: false, webPort: '8090' }, 8089, false],
    ['a draft equal to the running port but not the saved one', { wsPort: '9100', webEnabled: false, webPort: '8090' }, 9100, false],
    ['a new port', { wsPort: '9000', webEnabled: false, webPort: '8090' }, 8089, true],
    ['the web client switched on', { wsPort: '8089', webEnabled: true, webPort: '8090' }, 8089, true],
    ['a web port draft with blanks', { wsPort: '8089', webEnabled: false, webPort: ' 8090' }, 8089, true],
    ['no running port', { wsPort: '8089', webEnabled: false, webPort: '8090' }, null, true],
    // The port was taken: nothing changed is nothing to apply.
    ['no running port after a bind error', { wsPort: '8089', webEnabled: false, webPort: '8090' }, null, false, true],
    ['a new port after a bind error', { wsPort: '9000', webEnabled: false, webPort: '8090' }, null, true, true],
  ])('%s', (_name, drafts, running, pending, bindFailed = false) => {
    expect(hasPendingChanges(drafts, saved, running, bindFailed)).toBe(pending)
  })
})

describe('status line', () => {
  const base = { saving: false, restarting: false, error: null, pending: false, lastSaveFailed: false }
  test.each([
    ['saving', { saving: true, pending: true }, 'serverConfig.writing', 'pending'],
    ['restarting', { restarting: true, pending: true }, 'serverConfig.waitingRestart', 'pending'],
    ['a form error', { error: { key: 'serverConfig.portsMustDiffer' }, pending: true }, 'serverConfig.portsMustDiffer', 'error'],
    ['changes pending', { pending: true }, 'serverConfig.willRestart', 'pending'],
    ['nothing to do', {}, 'serverConfig.noChanges', 'plain'],
    ['after a failed save', { lastSaveFailed: true }, 'serverConfig.noChanges', 'error'],
    ['not listening, nothing changed', { bindError: 'Address already in use' }, 'serverConfig.notListeningWhy', 'error'],
    ['not listening, a new port drafted', { bindError: 'Address already in use', pending: true }, 'serverConfig.willRestart', 'pending'],
  ])('%s', (_name, change, key, tone) => {
    const status = networkStatus({ ...base, ...change })
    expect([status.text.key, status.tone]).toEqual([key, tone])
  })
})

describe('restart time limit', () => {
  afterEach(() => vi.useRealTimers())

  test('a restart that does not answer within 5 s fails', async () => {
    vi.useFakeTimers()
    const result = withRestartTimeout(new Promise(() => undefined)).catch((e: Error) => e.message)
    await vi.advanceTimersByTimeAsync(5000)
    expect(await result).toBe('Restart IPC timed out after 5 seconds')
  })

  test('an answer in time wins', async () => {
    expect(await withRestartTimeout(Promise.resolve('ok'))).toBe('ok')
  })
})
