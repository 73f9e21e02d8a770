import { defineStore } from 'pinia'
import { computed, ref, watch } from 'vue'
import { t } from '../i18n'
import { errorText, hasBridge } from '../native/bridge'
import { saveServerConfig } from '../native/commands'
import { processService } from '../native/services'
import {
  INITIAL_DRAFTS, RESTART_DELAY_MS, configOf, draftsOf, formError, hasPendingChanges, networkStatus,
  withRestartTimeout, type NetworkDrafts,
} from '../settings/networkForm'
import { ASSUMED_CONFIG, useServerStore } from './server'
import { useToastStore } from './toast'

// The network configuration being edited, and its save-and-restart flow.
export const useNetworkStore = defineStore('network', () => {
  const server = useServerStore()
  const drafts = ref<NetworkDrafts>({ ...INITIAL_DRAFTS })
  const saving = ref(false)
  const restarting = ref(false)
  const lastSaveError = ref<string | null>(null)
  const bridgeMissing = ref(false)
  const restartDialogOpen = ref(false)
  const restartFailed = ref(false)
  const restartMessage = ref('')

  // The saved configuration arrives (or is saved here): the drafts follow it.
  watch(
    () => server.config,
    (config) => {
      if (config) drafts.value = draftsOf(config)
    },
    { immediate: true },
  )

  const savedConfig = computed(() => server.config ?? ASSUMED_CONFIG)
  const error = computed(() =>
    formError(drafts.value, { ws: t('serverConfig.wsPortLabel'), web: t('serverConfig.webPortLabel') }),
  )
  const pending = computed(() =>
    hasPendingChanges(drafts.value, savedConfig.value, server.runningPort, server.bindError !== null),
  )
  const status = computed(() =>
    networkStatus({
      saving: saving.value,
      restarting: restarting.value,
      error: error.value,
      pending: pending.value,
      lastSaveFailed: lastSaveError.value !== null || bridgeMissing.value,
      bindError: server.bindErrorText,
    }),
  )
  const canSave = computed(() => !saving.value && !restarting.value && !error.value && pending.value)

  async function saveAndRestart(): Promise<void> {
    if (error.value) return
    if (!hasBridge()) {
      bridgeMissing.value = true
      return
    }
    const config = configOf(drafts.value)
    saving.value = true
    try {
      await saveServerConfig(config)
    } catch (failure) {
      const message = t('serverConfig.saveFailed', { error: errorText(failure) })
      lastSaveError.value = message
      useToastStore().show('error', message)
      return
    } finally {
      saving.value = false
    }
    lastSaveError.value = null
    server.config = config
    restartFailed.value = false
    restartMessage.value = t('serverConfig.savedRestarting')
    restartDialogOpen.value = true
    restarting.value = true
    setTimeout(() => void restart(), RESTART_DELAY_MS)
  }

  async function restart(): Promise<void> {
    try {
      await withRestartTimeout(processService.relaunch())
    } catch (failure) {
      const message = t('serverConfig.savedNoRestart', { error: errorText(failure) })
      restarting.value = false
      restartFailed.value = true
      restartMessage.value = message
      useToastStore().show('error', message)
    }
  }

  function closeRestartDialog(): void {
    restartDialogOpen.value = false
  }

  return {
    drafts, saving, restarting, lastSaveError, error, pending, status, canSave, savedConfig,
    restartDialogOpen, restartFailed, restartMessage, saveAndRestart, closeRestartDialog,
  }
})
