import { defineStore } from 'pinia'
import { ref } from 'vue'

// Which of the dashboard's dialogs are asked to be open (the tray can ask too).
export const useDialogsStore = defineStore('dialogs', () => {
  const settingsOpen = ref(false)
  const pairingOpen = ref(false)

  function openFromTray(which: unknown): void {
    if (which === 'qr') pairingOpen.value = true
    else if (which === 'settings') settingsOpen.value = true
  }

  return { settingsOpen, pairingOpen, openFromTray }
})
