import { createApp, type App as VueApp, type Component } from 'vue'
import { createPinia } from 'pinia'
import type { Router } from 'vue-router'
import { adoptStoredLocale, i18n, sendLocaleToNative, setDocumentLanguage } from '../i18n'
import { errorText } from '../native/bridge'
import { initColorState } from '../theme/colorEngine'
import { applyUiScale, currentUiScale, storedUiScale } from '../theme/uiScale'
import { isKnownTheme } from '../layout/types'
import { attachPageStorage, readText, STORAGE_KEYS } from '../util/storage'
import { installPageGuards } from './pageGuards'
import { pageStorageFailure, watchSignIn } from './signIn'

export interface StartupParts {
  root: Component
  router: Router
  registerIcons: () => void
  mountPoint?: string | Element
}

// The page's storage first (the companion's, where the bridge offers it),
// then the page as below.
export async function startDashboardWithStorage(parts: StartupParts): Promise<VueApp> {
  watchSignIn()
  try {
    await attachPageStorage()
    adoptStoredLocale()
    currentUiScale.value = storedUiScale()
  } catch (error) {
    pageStorageFailure.value = errorText(error)
  }
  return startDashboard(parts)
}

// Brings the page up in a fixed order: colours, icons, text size, theme
// attribute, page guards, language, then the application itself.
export function startDashboard(parts: StartupParts): VueApp {
  initColorState()
  parts.registerIcons()
  void applyUiScale(storedUiScale())
  const theme = readText(STORAGE_KEYS.theme)
  if (isKnownTheme(theme)) document.documentElement.dataset.theme = theme
  installPageGuards()
  watchSignIn()
  setDocumentLanguage()
  const app = createApp(parts.root)
  app.use(createPinia())
  app.use(parts.router)
  app.use(i18n)
  app.mount(parts.mountPoint ?? '#app')
  sendLocaleToNative()
  return app
}
