// Web-storage access that never throws: a missing key, an unavailable
// storage or unparsable JSON all read as "nothing".

function storage(): Storage | null {
  try {
    return globalThis.localStorage ?? null
  } catch {
    return null
  }
}

export function readText(key: string): string | null {
  try {
    return storage()?.getItem(key) ?? null
  } catch {
    return null
  }
}

export function writeText(key: string, value: string): boolean {
  return tryWriteText(key, value) === null
}

// Null when written, else why not (a full storage names its quota).
export function tryWriteText(key: string, value: string): string | null {
  try {
    const s = storage()
    if (!s) return 'no web storage'
    s.setItem(key, value)
    return null
  } catch (error) {
    return error && typeof error === 'object' && 'message' in error ? String(error.message) : String(error)
  }
}

export function removeKey(key: string): void {
  try {
    storage()?.removeItem(key)
  } catch {
    // a storage that refuses is treated as already empty
  }
}

export function readJson(key: string): unknown {
  const text = readText(key)
  if (text == null) return undefined
  try {
    return JSON.parse(text) as unknown
  } catch {
    return undefined
  }
}

export function writeJson(key: string, value: unknown): boolean {
  return writeText(key, JSON.stringify(value))
}

export function tryWriteJson(key: string, value: unknown): string | null {
  return tryWriteText(key, JSON.stringify(value))
}

// The page's web-storage keys.
export const STORAGE_KEYS = {
  layout: 'local_layout',
  layoutDraft: 'local_layout_draft',
  locale: 'vl-locale',
  mode: 'vl-mode',
  appColors: 'vl-app-colors',
  uiScale: 'vl-ui-scale',
  previewFrame: 'vl-preview-frame',
  theme: 'theme',
  firstRunDismissed: 'dashboard:first-run-dismissed',
  appPickerApps: 'app-picker:apps',
  appPickerRecents: 'app-picker:recents',
} as const
