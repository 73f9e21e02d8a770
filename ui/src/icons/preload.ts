import { firstPageIconIds } from '../layout/iconData'
import { readJson, STORAGE_KEYS } from '../util/storage'
import { loadIconShapes, unloadedIconIds } from './lookup'

// Starts loading the icons of the page the dashboard opens on (of a pending
// draft, else of the saved copy) while the screen that draws them is still
// being loaded.
export function preloadFirstPageIcons(): void {
  const draft = readJson(STORAGE_KEYS.layoutDraft)
  const ids = unloadedIconIds(firstPageIconIds(draft ?? readJson(STORAGE_KEYS.layout)))
  if (ids.length > 0) void loadIconShapes(ids)
}
