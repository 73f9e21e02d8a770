import { ref, type App } from 'vue'
import { en } from './locales/en'
import { vi } from './locales/vi'
import { fillPlaceholders, flattenTable, segmentText, type TextSegment } from './table'
import { hasBridge } from '../native/bridge'
import { setAppLocale } from '../native/commands'
import { readText, writeText, STORAGE_KEYS } from '../util/storage'

export const LOCALES = ['vi', 'en'] as const
export type Locale = (typeof LOCALES)[number]

const FALLBACK_LOCALE: Locale = 'vi'

const TABLES: Record<Locale, Map<string, string>> = {
  vi: flattenTable(vi),
  en: flattenTable(en),
}

export function isLocale(value: unknown): value is Locale {
  return typeof value === 'string' && (LOCALES as readonly string[]).includes(value)
}

// The stored choice when valid, else the first of the browser's languages
// (region cut off) that the dashboard speaks, else English.
export function chooseLocale(stored: string | null, preferred: readonly string[]): Locale {
  if (isLocale(stored)) return stored
  for (const tag of preferred) {
    const language = tag.toLowerCase().split('-')[0]
    if (isLocale(language)) return language
  }
  return 'en'
}

function browserLanguages(): string[] {
  if (typeof navigator === 'undefined') return []
  if (Array.isArray(navigator.languages) && navigator.languages.length > 0) return [...navigator.languages]
  return navigator.language ? [navigator.language] : []
}

const locale = ref<Locale>(chooseLocale(readText(STORAGE_KEYS.locale), browserLanguages()))

// The stored choice once the page's storage is attached (it may live in the
// companion, read after this module was loaded).
export function adoptStoredLocale(): void {
  locale.value = chooseLocale(readText(STORAGE_KEYS.locale), browserLanguages())
}

export function currentLocale(): Locale {
  return locale.value
}

function lookup(key: string): string | undefined {
  return TABLES[locale.value].get(key) ?? TABLES[FALLBACK_LOCALE].get(key)
}

// Reactive: reading it inside a render or computed re-runs on a language switch.
export function t(key: string, args?: Readonly<Record<string, unknown>>): string {
  const text = lookup(key)
  return text === undefined ? key : fillPlaceholders(text, args)
}

// The text split at the placeholders that are drawn as highlighted elements.
export function tSegments(
  key: string,
  marked: readonly string[],
  args?: Readonly<Record<string, unknown>>,
): TextSegment[] {
  return segmentText(lookup(key) ?? key, marked, args)
}

// A text that depends on a count: the key's variant for the count's plural
// category in the current language ("devices_one" for 1 in English) when the
// table has one, else the key itself; {count} is filled with the count.
export function tCount(key: string, count: number, args?: Readonly<Record<string, unknown>>): string {
  const category = new Intl.PluralRules(locale.value).select(count)
  const variant = `${key}_${category}`
  return t(TABLES[locale.value].has(variant) ? variant : key, { ...args, count })
}

export function hasKey(key: string): boolean {
  return TABLES[locale.value].has(key)
}

export function setDocumentLanguage(): void {
  if (typeof document !== 'undefined') document.documentElement.lang = locale.value
}

// Tells the native side the language (its tray menu follows); a failure is ignored.
export function sendLocaleToNative(): void {
  if (!hasBridge()) return
  setAppLocale(locale.value).catch(() => undefined)
}

export function setLocale(next: Locale): void {
  locale.value = next
  setDocumentLanguage()
  writeText(STORAGE_KEYS.locale, next)
  sendLocaleToNative()
}

// Error texts from the native side are "natv.<key>|<detail>": shown as the
// key's text with the detail in parentheses; any other text is shown as is.
export function translateNativeError(value: unknown): string {
  const text = errorValueText(value)
  const bar = text.indexOf('|')
  if (bar < 0 || !text.startsWith('natv.')) return text
  const key = text.slice(0, bar)
  const detail = text.slice(bar + 1).trim()
  const message = hasKey(key) ? t(key) : t('natv.unknown')
  return detail ? `${message} (${detail})` : message
}

function errorValueText(value: unknown): string {
  if (value == null) return ''
  if (typeof value === 'string') return value
  if (typeof value === 'object' && 'message' in value) {
    const message = (value as { message: unknown }).message
    if (message != null) return String(message)
  }
  return String(value)
}

export const i18n = {
  install(app: App): void {
    app.config.globalProperties.$t = t
  },
}

declare module 'vue' {
  interface ComponentCustomProperties {
    $t: typeof t
  }
}
