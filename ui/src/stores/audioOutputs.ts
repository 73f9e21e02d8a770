import { defineStore } from 'pinia'
import { ref } from 'vue'
import { hasBridge, listen } from '../native/bridge'
import {
  getAudioOutputs,
  pcVolumeSupported as readPcVolumeSupported,
  setAudioOutput,
  setAudioTarget,
  setAudioVolume,
  type AudioOutput,
  type AudioOutputRecord,
  type AudioVolumeChange,
} from '../native/commands'

export type { AudioOutput, AudioOutputRecord }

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
      phones.value = normalizePhones(await getAudioOutputs())
    } catch (error) {
      console.error('get_audio_outputs failed:', error)
    }
    try {
      pcVolumeSupported.value = (await readPcVolumeSupported()) === true
    } catch {
      pcVolumeSupported.value = false
    }
  }

  function select(clientId: string, outputId: string): Promise<void> {
    return setAudioOutput(clientId, outputId).then(() => undefined, ignoreFailure('set_audio_output'))
  }

  // The empty client id stops the stream.
  function setTarget(clientId: string): Promise<void> {
    return setAudioTarget(clientId).then(() => undefined, ignoreFailure('set_audio_target'))
  }

  function setVolume(clientId: string, change: AudioVolumeChange): Promise<void> {
    return setAudioVolume(clientId, change).then(() => undefined, ignoreFailure('set_audio_volume'))
  }

  return { phones, pcVolumeSupported, init, select, setTarget, setVolume }
})
