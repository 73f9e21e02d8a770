import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import {
  chooseLocale,
  currentLocale,
  setLocale,
  t,
  tCount,
  translateNativeError,
  tSegments,
} from '../../src/i18n'
import { FakeBridge, removeBridge, settle } from '../fakeBridge'

describe('choosing the language', () => {
  it.each([
    ['vi', ['en-US'], 'vi'],
    ['en', ['vi-VN'], 'en'],
    [null, ['vi-VN', 'en-US'], 'vi'],
    [null, ['de-DE', 'fr'], 'en'],
    [null, ['de-DE', 'EN-gb'], 'en'],
    ['fr', ['de-DE'], 'en'],
    ['fr', ['vi'], 'vi'],
    [null, [], 'en'],
  ] as const)('stored %s with browser %j gives %s', (stored, languages, expected) => {
    expect(chooseLocale(stored, languages)).toBe(expected)
  })
})

describe('t()', () => {
  beforeEach(() => setLocale('en'))

  it('fills named placeholders', () => {
    expect(t('topBar.devices', { count: 3 })).toBe('3 devices')
    expect(t('clip.receivedFile', { name: 'a.pdf', from: 'Pixel' })).toBe(
      'Received a.pdf from Pixel, saved in Downloads/Velmora',
    )
  })

  it.each([
    ['en', 0, '0 devices'],
    ['en', 1, '1 device'],
    ['en', 2, '2 devices'],
    ['en', 21, '21 devices'],
    ['vi', 1, '1 thiết bị'],
    ['vi', 5, '5 thiết bị'],
  ] as const)('counts in %s: %d reads %s', (language, count, expected) => {
    setLocale(language)
    expect(tCount('topBar.devices', count)).toBe(expected)
  })

  it('leaves a placeholder without an argument as written', () => {
    expect(t('grid.pageN')).toBe('Page {n}')
  })

  it('follows the language at once', () => {
    expect(t('topBar.sync')).toBe('Sync')
    setLocale('vi')
    expect(t('topBar.sync')).toBe('Đồng bộ')
  })

  it('answers an unknown key with the key itself', () => {
    expect(t('nope.missing')).toBe('nope.missing')
  })

  it('splits highlighted texts at the marked placeholder', () => {
    expect(tSegments('editor.linkOpenWith', ['domain'], { domain: 'example.com' })).toEqual([
      { text: 'Opens ', mark: false },
      { text: 'example.com', mark: true, name: 'domain' },
      { text: ' in your default browser', mark: false },
    ])
    const counter = tSegments('editor.counterHint', ['token'], { token: '{value}' })
    expect(counter.filter((s) => s.mark)).toEqual([{ text: '{value}', mark: true, name: 'token' }])
  })
})

describe('translateNativeError', () => {
  beforeEach(() => setLocale('en'))

  it.each([
    ['natv.audioBind|8091: address in use', 'Could not open the audio streaming port (8091: address in use)'],
    ['natv.textMissing|', 'This text button has nothing to type'],
    ['natv.textMissing|   ', 'This text button has nothing to type'],
    ['natv.clipRead|', 'Unknown error from Companion'],
    ['natv.clipRead|busy', 'Unknown error from Companion (busy)'],
    ['natv.prefsSaveFailed|a|b', 'Could not save the preference (a|b)'],
    ['Failed staging layout file: denied', 'Failed staging layout file: denied'],
    ['other.key|detail', 'other.key|detail'],
    ['natv.audioBind', 'natv.audioBind'],
    [new Error('natv.invalidColor|#zz'), 'Invalid colour (#zz)'],
    [null, ''],
    [42, '42'],
  ])('%s', (value, expected) => {
    expect(translateNativeError(value)).toBe(expected)
  })

  it('uses the current language', () => {
    setLocale('vi')
    expect(translateNativeError('natv.audioNoOutput|')).toBe('Máy tính không có thiết bị phát âm thanh nào để thu')
  })
})

describe('setLocale', () => {
  let bridge: FakeBridge
  beforeEach(() => {
    bridge = new FakeBridge().install()
  })
  afterEach(removeBridge)

  it('stores the choice, sets the document language and tells the native side once', async () => {
    setLocale('vi')
    await settle()
    expect(currentLocale()).toBe('vi')
    expect(localStorage.getItem('vl-locale')).toBe('vi')
    expect(document.documentElement.lang).toBe('vi')
    expect(bridge.callsOf('set_app_locale')).toEqual([{ locale: 'vi' }])
  })

  it('ignores a native failure', async () => {
    bridge.answer('set_app_locale', new Error('natv.trayRebuildFailed|x'))
    expect(() => setLocale('en')).not.toThrow()
    await settle()
    expect(currentLocale()).toBe('en')
  })
})
