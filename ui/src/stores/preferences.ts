import { defineStore } from 'pinia'
import { ref } from 'vue'
import { t, translateNativeError } from '../i18n'
import { errorText, hasBridge } from '../native/bridge'
import {
  getAudioNormalize, getRunInBackground, refreshTray, setAudioNormalize, setRunInBackground,
} from '../native/commands'
import { autostartService } from '../native/services'
import { useAppInfoStore } from './appInfo'
import { useToastStore } from './toast'

type PreferenceName = 'runInBackground' | 'audioNormalize'

const PREFERENCES: Record<PreferenceName, { set: (enabled: boolean) => Promise<null>; toast: string }> = {
  runInBackground: { set: setRunInBackground, toast: 'background' },
  audioNormalize: { set: setAudioNormalize, toast: 'normalize' },
}

// The switches of the settings: start at login (the autostart service) and
// the two preferences of the native side. Until read they show On.
export const usePreferencesStore = defineStore('preferences', () => {
  const appInfo = useAppInfoStore()
  const values = ref<Record<PreferenceName, boolean>>({ runInBackground: true, audioNormalize: true })
  const loading = ref(false)
  const autostartBusy = ref(false)

  function toast(kind: 'info' | 'error', message: string): void {
    useToastStore().show(kind, message)
  }

  async function load(): Promise<void> {
    if (!hasBridge()) return
    loading.value = true
    try {
      appInfo.autostartEnabled = await autostartService.isEnabled()
      values.value = {
        runInBackground: await getRunInBackground(),
        audioNormalize: await getAudioNormalize(),
      }
    } catch (error) {
      console.error('Failed to load autostart status:', error)
    } finally {
      loading.value = false
    }
  }

  async function toggleAutostart(): Promise<void> {
    if (autostartBusy.value) return
    autostartBusy.value = true
    try {
      if (appInfo.autostartEnabled === false) await autostartService.enable()
      else await autostartService.disable()
      const enabled = await autostartService.isEnabled()
      appInfo.autostartEnabled = enabled
      refreshTray().catch(() => undefined)
      toast('info', t(enabled ? 'autostart.enabled' : 'autostart.disabled'))
    } catch (error) {
      console.error('Failed to toggle autostart:', error)
      toast('error', t('autostart.failed', { error: errorText(error) }))
    } finally {
      autostartBusy.value = false
    }
  }

  async function toggle(name: PreferenceName): Promise<void> {
    const { set, toast: group } = PREFERENCES[name]
    const next = !values.value[name]
    try {
      await set(next)
      values.value = { ...values.value, [name]: next }
      toast('info', t(`${group}.${next ? 'enabled' : 'disabled'}`))
    } catch (error) {
      toast('error', translateNativeError(error))
    }
  }

  return { values, loading, autostartBusy, load, toggleAutostart, toggle }
})
