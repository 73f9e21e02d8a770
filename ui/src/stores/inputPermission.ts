import { defineStore } from 'pinia'
import { ref } from 'vue'
import { getInputPermissionDiagnostics, probeInputPermission, type InputPermissionDiagnostics } from '../native/commands'

export type { InputPermissionDiagnostics }

const PROBE_INTERVAL_MS = 3000

// Whether simulated input works; polled while it does not.
export const useInputPermissionStore = defineStore('inputPermission', () => {
  const trusted = ref<boolean | null>(null)
  const diagnostics = ref<InputPermissionDiagnostics | null>(null)
  const recoveryFlagged = ref(false)
  let timer: ReturnType<typeof setInterval> | null = null

  async function readTrusted(): Promise<void> {
    try {
      const result = await getInputPermissionDiagnostics()
      diagnostics.value = result
      trusted.value = result?.trusted === true
    } catch (error) {
      console.warn('get_input_permission_diagnostics failed, falling back:', error)
      try {
        trusted.value = (await probeInputPermission()) === true
      } catch (fallbackError) {
        console.error('probe_input_permission failed:', fallbackError)
      }
    }
  }

  async function probe(): Promise<void> {
    await readTrusted()
    if (trusted.value === true) stopPolling()
    else if (timer === null) timer = setInterval(() => void probe(), PROBE_INTERVAL_MS)
  }

  function stopPolling(): void {
    if (timer !== null) clearInterval(timer)
    timer = null
  }

  // An action failed for want of the permission: remember it and look again.
  function flagRecovery(): Promise<void> {
    recoveryFlagged.value = true
    return probe()
  }

  return { trusted, diagnostics, recoveryFlagged, probe, stopPolling, flagRecovery }
})
