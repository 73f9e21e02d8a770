// Web-storage access that never throws: a missing key, an unavailable
// storage or unparsable JSON all read as "nothing". Where the bridge offers
// the companion's own storage, that is the page's storage: read whole once
// at start, then every change written through to it, in order.

import { errorText, nativeBridge, type PageStorageBridge, type PageStorageChanges } from '../native/bridge'
import { isObject } from './jsonValue'

interface TextStore {
  getItem(key: string): string | null
  setItem(key: string, value: string): void
  removeItem(key: string): void
}

interface PendingChanges {
  set: Map<string, string>
  remove: Set<string>
}

// The companion's copy. Changes made while a write is on its way are sent
// together after it; a write that fails is sent again with the next change.
export class CompanionStore implements TextStore {
  private readonly items: Map<string, string>
  private pending: PendingChanges | null = null
  private inFlight: PendingChanges | null = null
  private flushing: Promise<void> | null = null
  // A conditional write on its way (writeIfUnchanged).
  private guarded: PendingChanges | null = null
  // The own keys of each reload on its way.
  private readonly watching = new Set<Set<string>>()

  constructor(
    items: Record<string, string>,
    private readonly bridge: PageStorageBridge,
  ) {
    this.items = new Map(Object.entries(items))
  }

  getItem(key: string): string | null {
    return this.items.get(key) ?? null
  }

  setItem(key: string, value: string): void {
    this.items.set(key, value)
    this.touch(key)
    const pending = this.queue()
    pending.remove.delete(key)
    pending.set.set(key, value)
  }

  removeItem(key: string): void {
    this.items.delete(key)
    this.touch(key)
    const pending = this.queue()
    pending.set.delete(key)
    pending.remove.add(key)
  }

  // Takes the companion's items as they are now (another page may have
  // written), except keys this page changed itself while the items were on
  // their way (their text there may be older or newer than its own), and
  // answers the keys that got another text.
  refresh(items: Record<string, string>, own: ReadonlySet<string> = this.ownKeys()): Set<string> {
    const changed = new Set<string>()
    for (const key of new Set([...this.items.keys(), ...Object.keys(items)])) {
      if (own.has(key) || this.items.get(key) === items[key]) continue
      if (key in items) this.items.set(key, items[key])
      else this.items.delete(key)
      changed.add(key)
    }
    return changed
  }

  async reload(): Promise<Set<string>> {
    const own = this.ownKeys()
    this.watching.add(own)
    try {
      const items = await this.bridge.load()
      if (!isTextRecord(items)) throw new Error('the page storage is not a map of texts')
      for (const key of this.ownKeys()) own.add(key)
      return this.refresh(items, own)
    } finally {
      this.watching.delete(own)
    }
  }

  // Keys whose change is queued or on its way.
  private ownKeys(): Set<string> {
    const keys = new Set<string>()
    for (const c of [this.pending, this.inFlight, this.guarded]) {
      for (const key of [...(c?.set.keys() ?? []), ...(c?.remove ?? [])]) keys.add(key)
    }
    return keys
  }

  // A change made while a reload is on its way is this page's, whatever the reload brings.
  private touch(key: string): void {
    for (const keys of this.watching) keys.add(key)
  }

  // Sets `key` only while the companion still holds `expected` there (null:
  // absent), after this page's own queued changes: false when another page
  // wrote it first. Rejects when the write failed otherwise.
  async writeIfUnchanged(key: string, value: string): Promise<boolean> {
    await this.settled()
    const expected = this.items.get(key) ?? null
    this.touch(key)
    this.guarded = { set: new Map([[key, value]]), remove: new Set() }
    try {
      await this.bridge.write({ set: { [key]: value }, expect: { [key]: expected } })
    } catch (error) {
      if (errorText(error) === CHANGED_MEANWHILE) return false
      throw error
    } finally {
      this.guarded = null
    }
    this.items.set(key, value)
    return true
  }

  // Resolves once every change made so far has been handed over (or failed).
  settled(): Promise<void> {
    return this.flushing ?? Promise.resolve()
  }

  private queue(): PendingChanges {
    if (!this.pending) this.pending = { set: new Map(), remove: new Set() }
    if (!this.flushing) this.flushing = Promise.resolve().then(() => this.flush())
    return this.pending
  }

  private async flush(): Promise<void> {
    while (this.pending) {
      const batch = this.pending
      this.pending = null
      this.inFlight = batch
      const changes: PageStorageChanges = { set: Object.fromEntries(batch.set), remove: [...batch.remove] }
      try {
        await this.bridge.write(changes)
      } catch (error) {
        console.error('Failed to keep the page storage:', errorText(error))
        this.putBack(batch)
        break
      } finally {
        this.inFlight = null
      }
    }
    this.flushing = null
  }

  // A failed batch goes before the changes made since, which win.
  private putBack(batch: PendingChanges): void {
    const newer = this.pending ?? { set: new Map(), remove: new Set() }
    for (const [key, value] of batch.set) if (!newer.set.has(key) && !newer.remove.has(key)) newer.set.set(key, value)
    for (const key of batch.remove) if (!newer.set.has(key)) newer.remove.add(key)
    this.pending = newer
  }
}

// The companion's refusal of a conditional write that another page's write came before.
const CHANGED_MEANWHILE = 'the page storage changed meanwhile'

let companion: CompanionStore | null = null

function isTextRecord(value: unknown): value is Record<string, string> {
  return isObject(value) && Object.values(value).every((v) => typeof v === 'string')
}

// Takes the companion's storage as the page's when the bridge offers it.
// Rejects when it cannot be read: the page must then not fall back to the
// browser's own storage, whose empty copy would replace the layout.
export async function attachPageStorage(): Promise<void> {
  const bridge = nativeBridge()?.storage
  if (!bridge) return
  const items = await bridge.load()
  if (!isTextRecord(items)) throw new Error('the page storage is not a map of texts')
  companion = new CompanionStore(items, bridge)
}

// Back to the browser's own storage (tests).
export function detachPageStorage(): void {
  companion = null
}

// The keys that another page (or the other shell) changed since this page
// last read or wrote them; empty where the page keeps its own storage.
export async function reloadPageStorage(): Promise<Set<string>> {
  return companion ? companion.reload() : new Set()
}

// What tryWriteTextIfUnchanged answers when another page changed the key first.
export const CHANGED_ELSEWHERE = Symbol('changed elsewhere')

// As tryWriteText, unless another page changed the key since this page last
// read or wrote it: then nothing is written. Where the page keeps its own
// storage, or the conditional write fails for another reason, a plain write.
export async function tryWriteTextIfUnchanged(key: string, value: string): Promise<string | null | typeof CHANGED_ELSEWHERE> {
  if (!companion) return tryWriteText(key, value)
  try {
    return (await companion.writeIfUnchanged(key, value)) ? null : CHANGED_ELSEWHERE
  } catch (error) {
    console.error('Failed to keep the page storage:', errorText(error))
    return tryWriteText(key, value)
  }
}

export function pageStorageSettled(): Promise<void> {
  return companion?.settled() ?? Promise.resolve()
}

function storage(): TextStore | null {
  if (companion) return companion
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
