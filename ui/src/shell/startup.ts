import { createApp, type App as VueApp, type Component } from 'vue'
import { createPinia } from 'pinia'
import type { Router } from 'vue-router'
import { i18n, sendLocaleToNative, setDocumentLanguage } from '../i18n'
import { initColorState } from '../theme/colorEngine'
import { applyUiScale, storedUiScale } from '../theme/uiScale'
import { isKnownTheme } from '../layout/types'
import { readText, STORAGE_KEYS } from '../util/storage'
import { installPageGuards } from './pageGuards'

export interface StartupParts {
  root: Component
  router: Router
  registerIcons: () => void
  mountPoint?: string | Element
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
  setDocumentLanguage()
  const app = createApp(parts.root)
  app.use(createPinia())
  app.use(parts.router)
  app.use(i18n)
  app.mount(parts.mountPoint ?? '#app')
  sendLocaleToNative()
  return app
}
