// The dashboard in headless Chromium against the real companion: what it asks
// at start-up and in which order, the layout it pushes on a first start, its
// language, a pad coming and going in the top bar, and the first screen as a
// person sees it. One companion and one browser serve every test of this
// file; each test's page has a fresh context and the companion's page storage
// is emptied before it, so each is a first start of the page.
//
// Run: VELMORA_BIN=<build>/velmora-companion node --test --test-concurrency=1 dashboard.test.mjs
import { after, afterEach, before, beforeEach, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { companionSession, eventually } from '../e2e/lib/companion.mjs'
import { Pad } from '../e2e/lib/pad.mjs'
import { launchBrowser, openPage, signIn, cspConsoleLines, screenshotPath, VIEWPORT } from './lib/browser.mjs'

let session
let companion
let dirs
let wsPort
let chromium
let browser

before(async () => {
  session = await companionSession()
  ;({ c: companion, dirs, wsPort } = session)
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
  await session?.stop()
})

// The companion keeps the page's storage: each test starts from an empty one.
beforeEach(() => companion.clearPageStorage())

// Every test's page must load without a blocked script or style and without
// an uncaught error.
afterEach(async () => {
  if (!browser) return
  try {
    assert.deepEqual(await browser.violations(), [], 'content-security-policy violations')
    assert.deepEqual(cspConsoleLines(browser.log), [], 'content-security-policy console lines')
    assert.deepEqual(browser.log.pageErrors, [], 'page errors')
  } finally {
    await browser.close()
    browser = undefined
  }
})

function layoutFile() {
  return JSON.parse(readFileSync(join(dirs.appConfig, 'layout.json'), 'utf8'))
}

const names = (calls) => calls.map((c) => `${c.kind} ${c.name}`)

// Asserts that `expected` appear in `sequence` in this order (others may lie between).
function assertInOrder(sequence, expected, what) {
  let at = -1
  for (const item of expected) {
    const next = sequence.indexOf(item, at + 1)
    assert.ok(next > at, `${what}: "${item}" after position ${at} in ${JSON.stringify(sequence)}`)
    at = next
  }
}

const MOUNT_LISTENERS = [
  'client-count-changed', 'server-ready', 'server-error', 'action-error', 'sound-imported',
  'clip-received', 'board-changed', 'lan-ip-changed', 'accent-changed', 'tray-open', 'page-storage-changed',
]

// Waits until the view has finished its mount sequence (the permission probe is its last call).
async function startupCalls() {
  return eventually(async () => {
    const calls = await browser.calls()
    return calls.some((c) => c.name === 'get_input_permission_diagnostics') && calls
  }, { timeoutMs: 10000 })
}

describe('first start of the page', () => {
  test('asks the companion in start-up order and pushes its default layout', async () => {
    browser = await openPage(chromium)
    await signIn(browser, companion)
    const calls = await startupCalls()
    const seq = names(calls)

    // The text size is applied before mounting; then the language is the
    // first command, and the view's layout push the second.
    assert.equal(seq[0], 'invoke webview.setZoom')
    assertInOrder(seq, ['invoke webview.setZoom', 'invoke window.currentMonitor', 'invoke window.setMinSize'], 'text size')
    const commands = seq.filter((s) => !s.includes('.'))
    assert.deepEqual(commands.slice(0, 2), ['invoke set_app_locale', 'invoke save_layout_config'])
    assertInOrder(seq, ['invoke save_layout_config', 'listen audio-outputs-changed', 'invoke get_audio_outputs',
      'invoke pc_volume_supported'], 'audio-outputs store')
    assertInOrder(seq, [
      'invoke save_layout_config', 'invoke app.version', 'invoke autostart.isEnabled',
      'invoke get_active_connection_count', ...MOUNT_LISTENERS.map((e) => `listen ${e}`),
      'invoke get_server_info', 'invoke get_server_config', 'invoke get_input_permission_diagnostics',
    ], 'view mount')
    assert.ok(seq.includes('invoke app.identifier'), 'the top bar asks for the identifier')
    assert.equal(seq.filter((s) => s === 'invoke save_layout_config').length, 1)
    assert.equal(seq.includes('invoke get_clients'), false, 'the closed popover asks nothing')

    // Every bridge call reached the companion, in the same order.
    await eventually(() => browser.log.requests.length >= calls.filter((c) => c.kind === 'invoke').length)
    const invoked = calls.filter((c) => c.kind === 'invoke').map((c) => c.name)
    assert.deepEqual(browser.log.requests.slice(0, invoked.length), invoked)

    // The pushed layout is the dashboard's own default, and layout.json now holds it.
    const pushed = calls.find((c) => c.name === 'save_layout_config').args.layout
    assert.deepEqual(pushed.boards[0].pages[0].buttons.map((b) => b.id),
      ['btn_1', 'btn_2', 'btn_3', 'btn_4', 'btn_5', 'btn_6', 'btn_7', 'btn_8', 'btn_9'])
    const stored = await eventually(() => {
      try { return layoutFile() } catch { return null }
    })
    assert.deepEqual(stored, pushed)
    assert.equal(stored.activeBoardId, 'board_1')
  })

  // The page and the companion disagree on two service shapes: the page
  // sends webview.setZoom {factor} where the companion reads "value", and
  // reads window.currentMonitor as {width, height} where the companion
  // answers {name, position, scaleFactor, size}, so the minimum size it then
  // sends holds no numbers.
  test('applies the text size without errors', async () => {
    browser = await openPage(chromium)
    await signIn(browser, companion)
    const seq = names(await startupCalls())
    await eventually(() => browser.log.requests.includes('window.setMinSize'))
    assert.deepEqual(browser.log.console.filter((l) => /Failed to apply/.test(l)), [])
    assert.ok(seq.includes('invoke window.innerSize'), 'the inner size is read after the minimum is set')
  })

  test('shows the default board and the top bar inside a 1280 × 768 window', async () => {
    browser = await openPage(chromium)
    const { page } = browser
    await signIn(browser, companion)
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="tile"]').length === 9)
    await startupCalls()
    await page.evaluate(() => document.fonts.ready)
    await page.screenshot({ path: screenshotPath('first-screen.png') })

    // Each element lies wholly inside the window, and what is drawn at its
    // centre is the element itself (nothing covers it).
    const placed = await page.evaluate(({ width, height }) => {
      const elements = [document.querySelector('[data-testid="top-bar"]'), ...document.querySelectorAll('[data-testid="tile"]')]
      return elements.map((el) => {
        const r = el.getBoundingClientRect()
        const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2)
        const inside = r.width > 0 && r.height > 0 && r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height
        return { label: el.textContent.trim().slice(0, 30), inside, onTop: el.contains(hit) }
      })
    }, VIEWPORT)
    assert.equal(placed.length, 10)
    for (const p of placed) assert.deepEqual(p, { label: p.label, inside: true, onTop: true })

    const labels = await page.locator('[data-testid="tile"]').allInnerTexts()
    assert.deepEqual(labels.map((l) => l.trim()), ['Copy', 'Paste', 'Screenshot', 'Search', 'Play/Pause',
      'Volume (+)', 'Volume (-)', 'Terminal', 'Lock screen'])
    assert.match(await page.getByTestId('endpoint').innerText(), new RegExp(`:${wsPort}$`))
  })
})

describe('language', () => {
  // The page's language after a load: the document's, the one sent to the
  // companion, and a text of the top bar.
  async function pageLanguage() {
    const calls = await startupCalls()
    const sent = calls.find((c) => c.name === 'set_app_locale').args.locale
    const lang = await browser.page.evaluate(() => document.documentElement.lang)
    const badge = (await browser.page.getByTestId('devices-badge').innerText()).trim()
    return { lang, sent, badge }
  }

  const cases = [
    { browserLocale: 'vi-VN', stored: null, expect: 'vi' },
    { browserLocale: 'de-DE', stored: null, expect: 'en' },
    { browserLocale: 'en-US', stored: 'vi', expect: 'vi' },
    { browserLocale: 'vi-VN', stored: 'en', expect: 'en' },
    { browserLocale: 'vi-VN', stored: 'fr', expect: 'vi' },
  ]
  const badgeText = { vi: '0 thiết bị', en: '0 devices' }

  for (const c of cases) {
    test(`browser ${c.browserLocale}, stored ${c.stored ?? 'nothing'}: ${c.expect}`, async () => {
      browser = await openPage(chromium, { locale: c.browserLocale })
      await signIn(browser, companion)
      if (c.stored !== null) {
        await companion.setPageStorage({ set: { 'vl-locale': c.stored } })
        await browser.page.reload({ waitUntil: 'load' })
      }
      assert.deepEqual(await pageLanguage(), { lang: c.expect, sent: c.expect, badge: badgeText[c.expect] })
    })
  }
})

describe('connected pads', () => {
  test('a pad appears in the device count and the popover, and its Disconnect removes it', async () => {
    browser = await openPage(chromium)
    const { page } = browser
    await signIn(browser, companion)
    await startupCalls()
    const badge = page.getByTestId('devices-badge')
    await badge.filter({ hasText: '0 devices' }).waitFor()

    const pad = await Pad.connect(wsPort)
    await badge.filter({ hasText: '1 device' }).waitFor()
    await badge.click()
    const popover = page.getByTestId('devices-popover')
    const row = popover.locator('li')
    await row.first().waitFor()
    assert.equal(await row.count(), 1)
    const rowText = await row.innerText()
    assert.match(rowText, /Unnamed device/)
    assert.match(rowText, /127\.0\.0\.1\s+· since \d\d:\d\d/)
    // The time of day is shown whole, inside the popover.
    const since = popover.getByTestId('device-since')
    const [inner, outer] = [await since.boundingBox(), await popover.boundingBox()]
    assert.ok(inner.x + inner.width <= outer.x + outer.width, 'the time lies inside the popover')
    assert.ok(await since.evaluate((e) => e.scrollWidth <= e.clientWidth), 'the time is not cut')
    assert.ok((await browser.calls()).some((c) => c.name === 'get_clients'), 'the open popover asks for the clients')

    await row.getByRole('button', { name: 'Disconnect' }).click()
    await pad.closed
    assert.equal(pad.messages.at(-1)?.type, 'kicked')
    await badge.filter({ hasText: '0 devices' }).waitFor()
    await popover.getByText('No device is connected').waitFor()
    const disconnect = (await browser.calls()).find((c) => c.name === 'disconnect_client')
    assert.match(disconnect.args.conn, /^127\.0\.0\.1:\d+$/)
    assert.equal(await companion.ipc('get_active_connection_count').then((r) => r.body.ok), 0)
  })
})
