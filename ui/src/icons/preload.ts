import { firstPageIconIds } from '../layout/iconData'
import { readText, STORAGE_KEYS } from '../util/storage'
import { loadIconShapes, unloadedIconIds } from './lookup'

function storedJson(key: string): unknown {
  try {
    return JSON.parse(readText(key) ?? 'null')
  } catch {
    return null
  }
}

// Starts loading the icons of the page the dashboard opens on (of a pending
// draft, else of the saved copy) while the screen that draws them is still
// being loaded.
export function preloadFirstPageIcons(): void {
  const draft = storedJson(STORAGE_KEYS.layoutDraft)
  const ids = unloadedIconIds(firstPageIconIds(draft ?? storedJson(STORAGE_KEYS.layout)))
  if (ids.length > 0) void loadIconShapes(ids)
}
