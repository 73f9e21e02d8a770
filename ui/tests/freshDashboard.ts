import { createPinia, setActivePinia } from 'pinia'
import { setLocale } from '../src/i18n'
import { FakeBridge } from './fakeBridge'

// Empty storage, English texts, new stores and a fresh native side.
export function freshDashboard(): FakeBridge {
  localStorage.clear()
  setLocale('en')
  setActivePinia(createPinia())
  return new FakeBridge().install()
}
