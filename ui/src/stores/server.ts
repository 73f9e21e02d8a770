import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { translateNativeError } from '../i18n'
import type { ListenerBindError, ServerConfig, ServerInfo } from '../native/commands'

export type { ListenerBindError, ServerConfig, ServerInfo }

export const NO_ADDRESS = '—'

// What runs when no native side answers: the built-in defaults, listening.
export const ASSUMED_CONFIG: ServerConfig = { wsPort: 8089, webEnabled: false, webPort: 8090 }

function addressText(value: unknown): string {
  return typeof value === 'string' && value.length > 0 ? value : NO_ADDRESS
}

// The server's state as the dashboard knows it: the address, the ports,
// whether it listens, and the connected-device count.
export const useServerStore = defineStore('server', () => {
  const address = ref(NO_ADDRESS)
  const shownPort = ref(ASSUMED_CONFIG.wsPort)
  const runningPort = ref<number | null>(null)
  const listening = ref(false)
  const bindError = ref<ListenerBindError | null>(null)
  const config = ref<ServerConfig | null>(null)
  const deviceCount = ref(0)
  // Why the server does not listen, as the person reads it; null while it
  // listens or starts.
  const bindErrorText = computed(() => {
    const error = bindError.value
    if (!error) return null
    const why = typeof error.error === 'string' && error.error !== '' ? translateNativeError(error.error) : ''
    return why || `port ${error.port}`
  })

  function applyInfo(info: ServerInfo): void {
    address.value = addressText(info.ip)
    shownPort.value = info.configuredWsPort ?? info.port ?? shownPort.value
    runningPort.value = info.runningWsPort ?? null
    listening.value = info.wsReady === true
    bindError.value = info.wsBindError ?? info.webBindError ?? null
  }

  function applyAddress(value: unknown): void {
    address.value = addressText(value)
  }

  function onReady(port: number): void {
    listening.value = true
    runningPort.value = port
    bindError.value = null
  }

  function onError(error: ListenerBindError): void {
    listening.value = false
    runningPort.value = null
    bindError.value = error
  }

  function assumeDefaults(): void {
    config.value = { ...ASSUMED_CONFIG }
    listening.value = true
    runningPort.value = ASSUMED_CONFIG.wsPort
    shownPort.value = ASSUMED_CONFIG.wsPort
  }

  return { address, shownPort, runningPort, listening, bindError, bindErrorText, config, deviceCount, applyInfo, applyAddress, onReady, onError, assumeDefaults }
})
