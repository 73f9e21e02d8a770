import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { normalizePhones, useAudioOutputsStore } from '../../src/stores/audioOutputs'
import { FakeBridge, removeBridge } from '../fakeBridge'

const phone = (clientId: unknown, deviceName: string, outputs: unknown = []) => ({ clientId, deviceName, outputs })

describe('normalizePhones', () => {
  it('keeps well-formed records sorted by device name', () => {
    const list = [phone('1', 'Zeta'), phone(2, 'Bad id'), phone('3', 'Alpha'), phone('4', 'No list', null), 'junk']
    expect(normalizePhones(list).map((p) => p.deviceName)).toEqual(['Alpha', 'Zeta'])
    expect(normalizePhones({})).toEqual([])
  })
})

describe('audio outputs store', () => {
  let bridge: FakeBridge
  beforeEach(() => {
    setActivePinia(createPinia())
    bridge = new FakeBridge({ get_audio_outputs: [phone('1', 'Pixel')], pc_volume_supported: true }).install()
  })
  afterEach(removeBridge)

  it('listens first, then asks for the outputs and the PC volume, once per page', async () => {
    const store = useAudioOutputsStore()
    await store.init()
    await store.init()
    expect(bridge.order).toEqual(['listen:audio-outputs-changed', 'get_audio_outputs', 'pc_volume_supported'])
    expect(store.phones.map((p) => p.clientId)).toEqual(['1'])
    expect(store.pcVolumeSupported).toBe(true)
    bridge.emit('audio-outputs-changed', [phone('9', 'Tab')])
    expect(store.phones.map((p) => p.clientId)).toEqual(['9'])
  })

  it('takes the PC volume as unsupported when the call fails', async () => {
    bridge.answer('pc_volume_supported', new Error('boom'))
    const store = useAudioOutputsStore()
    await store.init()
    expect(store.pcVolumeSupported).toBe(false)
  })

  it('sends volume changes with null for what did not change', async () => {
    const store = useAudioOutputsStore()
    await store.setVolume('1', { volume: 0.5 })
    expect(bridge.callsOf('set_audio_volume')).toEqual([{ clientId: '1', sync: null, volume: 0.5, boost: null }])
  })
})
