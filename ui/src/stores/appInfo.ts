import { defineStore } from 'pinia'
import { ref } from 'vue'

// What the application tells about itself; shown in About and the top bar.
export const useAppInfoStore = defineStore('appInfo', () => {
  const version = ref('1.5.2')
  const identifier = ref<string | null>(null)
  const autostartEnabled = ref<boolean | null>(null)
  return { version, identifier, autostartEnabled }
})

export function isDevIdentifier(identifier: string | null): boolean {
  return identifier !== null && identifier.endsWith('.dev')
}
