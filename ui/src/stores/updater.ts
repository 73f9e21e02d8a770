import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { listen, type Unlisten } from '../native/bridge'
import { processService, updaterService, UPDATE_PROGRESS_EVENT, type DownloadEvent } from '../native/services'
import { fallbackReasonOf, isNewer, manifestVersion, progressPercent } from '../update/updateFlow'
import { useAppInfoStore } from './appInfo'

export type UpdateState = 'idle' | 'checking' | 'available' | 'no-update' | 'error' | 'downloading' | 'ready'

export interface OfferedUpdate {
  version: string
  currentVersion: string
  body: string
  rid?: number
  isManual?: boolean
}

// The update flow: a check through the updater service, the plain version
// manifest when that fails, and the install or the download page.
export const useUpdaterStore = defineStore('updater', () => {
  const state = ref<UpdateState>('idle')
  const update = ref<OfferedUpdate | null>(null)
  const downloadedBytes = ref(0)
  const totalBytes = ref(0)
  const errorMsg = ref<string | null>(null)
  const fallbackReason = ref<string | null>(null)
  const progressPct = computed(() => progressPercent(downloadedBytes.value, totalBytes.value))

  async function checkForUpdates(): Promise<void> {
    if (state.value === 'checking' || state.value === 'downloading') return
    state.value = 'checking'
    errorMsg.value = null
    fallbackReason.value = null
    try {
      const found = await updaterService.check()
      if (found) {
        update.value = { version: found.version, currentVersion: found.currentVersion, body: found.body ?? '', rid: found.rid }
        state.value = 'available'
      } else {
        state.value = 'no-update'
      }
    } catch (error) {
      console.error('Update check failed:', error)
      fallbackReason.value = fallbackReasonOf(error)
      await checkFallbackManifest()
    }
  }

  async function checkFallbackManifest(): Promise<void> {
    try {
      const version = manifestVersion(await updaterService.latestVersion())
      if (version === '') throw new Error('the version manifest names no version')
      const currentVersion = useAppInfoStore().version
      if (isNewer(version, currentVersion)) {
        update.value = { version, currentVersion, body: '', isManual: true }
        state.value = 'available'
      } else {
        state.value = 'no-update'
      }
    } catch (error) {
      console.error('Version manifest check failed:', error)
      errorMsg.value = 'updater.checkFailed'
      state.value = 'error'
    }
  }

  function openDownloadPage(): void {
    updaterService.openDownloadPage().catch((error) => console.error('Failed to open the download page:', error))
  }

  function onProgress(event: DownloadEvent): void {
    if (event.event === 'Started') totalBytes.value = event.data?.contentLength ?? 0
    else if (event.event === 'Progress') downloadedBytes.value += event.data?.chunkLength ?? 0
    else if (event.event === 'Finished') state.value = 'ready'
  }

  async function startInstall(): Promise<void> {
    const offer = update.value
    if (!offer) return
    if (offer.isManual || offer.rid === undefined) return openDownloadPage()
    state.value = 'downloading'
    downloadedBytes.value = 0
    totalBytes.value = 0
    let unlisten: Unlisten | null = null
    try {
      unlisten = await listen(UPDATE_PROGRESS_EVENT, (p) => onProgress(p as DownloadEvent))
      await updaterService.downloadAndInstall(offer.rid)
      state.value = 'ready'
    } catch (error) {
      console.error('Install update failed:', error)
      fallbackReason.value = fallbackReasonOf(error)
      update.value = { version: offer.version, currentVersion: offer.currentVersion, body: '', isManual: true }
      state.value = 'available'
      openDownloadPage()
      return
    } finally {
      unlisten?.()
    }
    // Installed: the new version starts in place of this one.
    await processService.relaunch().catch((error) => console.error('Restart after the update failed:', error))
  }

  return { state, update, downloadedBytes, totalBytes, progressPct, errorMsg, fallbackReason, checkForUpdates, startInstall }
})
