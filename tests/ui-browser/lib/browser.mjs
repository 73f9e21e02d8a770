// Headless Chromium on the dashboard of a real companion: a fresh context per
// page, the sign-in link, and a record of what the page does (bridge calls
// and event registrations in order, requests that reach the companion,
// console lines, page errors and content-security-policy violations).
import { mkdirSync } from 'node:fs'
import { after, afterEach, before } from 'node:test'
import { createRequire } from 'node:module'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { companionSession } from '../../e2e/lib/companion.mjs'

const here = dirname(fileURLToPath(import.meta.url))
const { chromium } = createRequire(join(here, '../../../ui/package.json'))('playwright-core')

export const OUTPUT_DIR = join(here, '..', 'output')
export const VIEWPORT = { width: 1280, height: 768 }

export const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
]

// Runs in the page before its own scripts. The companion's inline bridge
// assigns window.__VELMORA__ once; the setter wraps that object so every
// invoke and listen is noted in call order, and the name of every invoke
// once it has been answered (before the caller's own code goes on). Writes
// to the page's storage are counted, so that a test can wait until the
// companion holds what the page holds (storageSettled).
export function recordBridgeCalls() {
  const calls = []
  const answered = []
  const violations = []
  let bridge
  let writing = 0
  // Settled once no write is on its way at a task boundary (a write that ends
  // may be followed at once by the next one, in the same task).
  const storageSettled = async () => {
    do {
      await new Promise((resolve) => setTimeout(resolve, 0))
    } while (writing > 0)
  }
  Object.defineProperty(window, '__vlRecord', { value: { calls, answered, violations, storageSettled } })
  document.addEventListener('securitypolicyviolation', (e) => {
    violations.push(`${e.violatedDirective} ${e.blockedURI}`)
  })
  Object.defineProperty(window, '__VELMORA__', {
    configurable: true,
    get: () => bridge,
    set: (real) => {
      const storage = real.storage && Object.freeze({
        load: () => real.storage.load(),
        write(changes) {
          writing += 1
          return real.storage.write(changes).finally(() => { writing -= 1 })
        },
      })
      bridge = Object.freeze({
        storage,
        invoke(command, args) {
          calls.push({ kind: 'invoke', name: String(command), args: args ?? null })
          const reply = real.invoke(command, args)
          const note = () => answered.push(String(command))
          reply.then(note, note)
          return reply
        },
        listen(event, handler) {
          calls.push({ kind: 'listen', name: String(event) })
          return real.listen(event, handler)
        },
      })
    },
  })
}

// One headless Chromium for a test file; Playwright gives it a fresh
// temporary profile (--user-data-dir) of its own.
export function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.VELMORA_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_FLAGS,
  })
}

// One browser for a test file, and what each test leaves to undo after it
// (pages, companions), undone newest first.
export function browserPerFile() {
  const suite = { chromium: null, cleanups: [] }
  before(async () => {
    suite.chromium = await launchBrowser()
  })
  after(async () => {
    await suite.chromium?.close()
  })
  afterEach(async () => {
    for (const item of suite.cleanups.splice(0).reverse()) await item()
  })
  return suite
}

// A page of the suite's browser, closed after the test.
export async function suitePage(suite, options) {
  const browser = await openPage(suite.chromium, options)
  suite.cleanups.push(() => browser.close())
  return browser
}

// A companion session (see companionSession) stopped after the test.
export async function suiteSession(suite, options) {
  const s = await companionSession(options)
  suite.cleanups.push(() => s.stop())
  return s
}

// A page in a context of its own (empty storage, so a first start of the
// dashboard). `locale` is the browser's language.
export async function openPage(browser, { locale = 'en-US' } = {}) {
  const context = await browser.newContext({ viewport: VIEWPORT, locale })
  await context.addInitScript(recordBridgeCalls)
  const page = await context.newPage()
  const log = { requests: [], console: [], pageErrors: [] }
  page.on('request', (r) => {
    const m = /^\/__vl\/(ipc|svc)\/(.+)$/.exec(new URL(r.url()).pathname)
    if (m && r.method() === 'POST') log.requests.push(decodeURIComponent(m[2]))
  })
  page.on('console', (m) => log.console.push(`${m.type()}: ${m.text()}`))
  page.on('pageerror', (e) => log.pageErrors.push(e.message))
  return {
    page,
    log,
    // The bridge calls since the last load, as recorded in the page.
    calls: () => page.evaluate(() => window.__vlRecord.calls),
    violations: () => page.evaluate(() => window.__vlRecord.violations),
    close: () => context.close(),
  }
}

// The page's working copy of the layout, from the storage that the companion
// keeps for the page: the draft while there are edits, else the saved one.
export async function pageLayout(page) {
  const items = await pageStorageItems(page)
  const text = items.local_layout_draft ?? items.local_layout
  return text === undefined ? null : JSON.parse(text)
}

// Every item of the page's storage, read as the page reads it (its session),
// once the page's writes have reached the companion.
export function pageStorageItems(page) {
  return page.evaluate(async () => {
    await window.__vlRecord?.storageSettled()
    return (await (await fetch('/__vl/storage', { credentials: 'same-origin' })).json()).ok
  })
}

// Signs in through the companion's link and waits for the board's tiles.
export async function signIn({ page }, companion) {
  await page.goto(companion.url, { waitUntil: 'load' })
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="tile"]').length > 0)
}

// The console lines that report a blocked resource or script.
export function cspConsoleLines(log) {
  return log.console.filter((line) => /content security policy/i.test(line))
}

export function screenshotPath(name) {
  mkdirSync(OUTPUT_DIR, { recursive: true })
  return join(OUTPUT_DIR, name)
}
