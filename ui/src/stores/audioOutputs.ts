import { defineStore } from 'pinia'
import { ref } from 'vue'
import { hasBridge, invoke, listen } from '../native/bridge'

export interface AudioOutput {
  id: string
  name: string
}

// One pad's audio outputs as the native side reports them.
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

// Keeps well-formed records only, sorted by device name.
export function normalizePhones(value: unknown): AudioOutputRecord[] {
  if (!Array.isArray(value)) return []
  const records = value.filter(
    (r): r is AudioOutputRecord =>
      typeof r === 'object' && r !== null && typeof r.clientId === 'string' && Array.isArray(r.outputs),
  )
  const name = (r: AudioOutputRecord) => (typeof r.deviceName === 'string' ? r.deviceName : '')
  return [...records].sort((a, b) => name(a).localeCompare(name(b)))
}

function ignoreFailure(command: string) {
  return (error: unknown) => console.error(`${command} failed:`, error)
}

export const useAudioOutputsStore = defineStore('audioOutputs', () => {
  const phones = ref<AudioOutputRecord[]>([])
  const pcVolumeSupported = ref(false)
  let started = false

  async function init(): Promise<void> {
    if (started || !hasBridge()) return
    started = true
    try {
      await listen('audio-outputs-changed', (payload) => {
        phones.value = normalizePhones(payload)
      })
    } catch (error) {
      console.error('Failed to listen for audio outputs:', error)
    }
    try {
      phones.value = normalizePhones(await invoke('get_audio_outputs'))
    } catch (error) {
      console.error('get_audio_outputs failed:', error)
    }
    try {
      pcVolumeSupported.value = (await invoke('pc_volume_supported')) === true
    } catch {
      pcVolumeSupported.value = false
    }
  }

  function select(clientId: string, outputId: string): Promise<void> {
    return invoke('set_audio_output', { clientId, outputId }).then(() => undefined, ignoreFailure('set_audio_output'))
  }

  // The empty client id stops the stream.
  function setTarget(clientId: string): Promise<void> {
    return invoke('set_audio_target', { clientId }).then(() => undefined, ignoreFailure('set_audio_target'))
  }

  function setVolume(
    clientId: string,
    change: { sync?: boolean | null; volume?: number | null; boost?: boolean | null },
  ): Promise<void> {
    const args = { clientId, sync: change.sync ?? null, volume: change.volume ?? null, boost: change.boost ?? null }
    return invoke('set_audio_volume', args).then(() => undefined, ignoreFailure('set_audio_volume'))
  }

  return { phones, pcVolumeSupported, init, select, setTarget, setVolume }
})
