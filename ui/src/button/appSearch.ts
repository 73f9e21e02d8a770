import Fuse, { type FuseResultMatch } from 'fuse.js'
import type { InstalledApp } from '../native/commands'
import { readJson, writeJson, STORAGE_KEYS } from '../util/storage'
import { isObject } from '../util/jsonValue'

// The installed-application list of the app picker: its cache and recent
// picks in storage, and the fuzzy search over names and publishers.

export const RECENT_LIMIT = 5

export function readRecents(): string[] {
  const value = readJson(STORAGE_KEYS.appPickerRecents)
  return Array.isArray(value) ? value.filter((p): p is string => typeof p === 'string').slice(0, RECENT_LIMIT) : []
}

// The path moves to the front, once, of at most five.
export function withRecent(recents: readonly string[], path: string): string[] {
  return [path, ...recents.filter((p) => p !== path)].slice(0, RECENT_LIMIT)
}

export function storeRecents(recents: readonly string[]): void {
  writeJson(STORAGE_KEYS.appPickerRecents, recents)
}

function isApp(value: unknown): value is InstalledApp {
  return isObject(value) && typeof value.name === 'string' && typeof value.path === 'string'
}

export function readCachedApps(): InstalledApp[] | null {
  const value = readJson(STORAGE_KEYS.appPickerApps)
  return Array.isArray(value) ? value.filter(isApp) : null
}

export function cacheApps(apps: readonly InstalledApp[] | null): void {
  writeJson(STORAGE_KEYS.appPickerApps, apps)
}

// A refresh replaces the shown list only when it brings other programs.
export function sameAppList(a: readonly InstalledApp[], b: readonly InstalledApp[]): boolean {
  if (a.length !== b.length) return false
  const paths = new Set(a.map((x) => x.path))
  return b.every((x) => paths.has(x.path)) && new Set(b.map((x) => x.path)).size === paths.size
}

// The recent picks that are in the list, most recent first.
export function recentApps(apps: readonly InstalledApp[], recents: readonly string[]): InstalledApp[] {
  return recents.flatMap((path) => apps.filter((a) => a.path === path).slice(0, 1))
}

export type Ranges = ReadonlyArray<readonly [number, number]>

export interface AppHit {
  app: InstalledApp
  name: Ranges
  publisher: Ranges
}

function rangesOf(matches: readonly FuseResultMatch[] | undefined, key: string): Ranges {
  return matches?.find((m) => m.key === key)?.indices ?? []
}

// Results in score order with the matched characters of each field.
export function searchApps(apps: readonly InstalledApp[], query: string): AppHit[] {
  const fuse = new Fuse(apps, {
    keys: ['name', 'publisher'],
    threshold: 0.4,
    ignoreLocation: true,
    minMatchCharLength: 1,
    includeMatches: true,
    includeScore: true,
  })
  return fuse.search(query).map((r) => ({
    app: r.item,
    name: rangesOf(r.matches, 'name'),
    publisher: rangesOf(r.matches, 'publisher'),
  }))
}

export interface TextPart {
  text: string
  hit: boolean
}

// A text split at the matched ranges (inclusive index pairs).
export function highlightParts(text: string, ranges: Ranges): TextPart[] {
  const parts: TextPart[] = []
  let at = 0
  for (const [start, end] of [...ranges].sort((a, b) => a[0] - b[0])) {
    if (start < at) continue
    if (start > at) parts.push({ text: text.slice(at, start), hit: false })
    parts.push({ text: text.slice(start, end + 1), hit: true })
    at = end + 1
  }
  if (at < text.length) parts.push({ text: text.slice(at), hit: false })
  return parts
}
