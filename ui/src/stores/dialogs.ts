import { defineStore } from 'pinia'
import { ref } from 'vue'

export type GuideTopic = 'browser' | 'shortcut' | 'firewall'

// Which of the dashboard's dialogs are asked to be open (the tray can ask too).
export const useDialogsStore = defineStore('dialogs', () => {
  const settingsOpen = ref(false)
  const pairingOpen = ref(false)
  const appPickerOpen = ref(false)
  // The help dialog's topic while it is open.
  const guideTopic = ref<GuideTopic | null>(null)

  function openFromTray(which: unknown): void {
    if (which === 'qr') pairingOpen.value = true
    else if (which === 'settings') settingsOpen.value = true
  }

  function openGuide(topic: GuideTopic = 'browser'): void {
    guideTopic.value = topic
  }

  return { settingsOpen, pairingOpen, appPickerOpen, guideTopic, openFromTray, openGuide }
})
