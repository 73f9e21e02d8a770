// The pairing code, the status indicators and every settings section, in
// headless Chromium against the real companion with a LAN address of its own.
// The QR code is read back from a screenshot by zbarimg; the dialogs that the
// native side asks are answered through the test surface.
//
// Run (inside unshare -n, as root): VELMORA_BIN=<build>/velmora-companion node --test settings.test.mjs
import { after, afterEach, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { existsSync, readFileSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:net'
import { join } from 'node:path'
import { withCompanion, freePort, eventually } from '../e2e/lib/companion.mjs'
import { launchBrowser, openPage, screenshotPath } from './lib/browser.mjs'
import { addLanAddress, removeLanAddress, LAN_ADDRESS } from './lib/lan.mjs'

// Every simulated port but the autostart entry, which is the real XDG file here.
const SIM = 'input,volume,capture,media,sound,clipboard,processes,power,sysinfo'

let chromium
let browser

before(async () => {
  addLanAddress()
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
  removeLanAddress()
})

afterEach(async () => {
  if (!browser) return
  try {
    assert.deepEqual(browser.log.pageErrors, [], 'page errors')
  } finally {
    await browser.close()
    browser = undefined
  }
})

// A companion with simulated ports; `fn` gets it as `companion`.
function withSimulatedCompanion(fn, { wsPort } = {}) {
  return withCompanion(({ c, ...session }) => fn({ companion: c, ...session }), { wsPort, env: { VELMORA_SIM: SIM } })
}

async function openDashboard(companion) {
  browser = await openPage(chromium)
  await browser.page.goto(companion.url, { waitUntil: 'load' })
  await waitForMount()
  return browser.page
}

// The view has mounted once its last start-up call (the permission probe) went out.
async function waitForMount() {
  await browser.page.waitForFunction(() => window.__vlRecord?.calls.some((c) => c.name === 'get_input_permission_diagnostics'))
}

const testid = (id) => `[data-testid="${id}"]`

async function openSettings(page) {
  await page.click(testid('settings-button'))
  await page.waitForSelector(testid('settings-dialog'))
}

function decodeQr(page) {
  return async () => {
    const file = screenshotPath(`qr-${Date.now()}.png`)
    await page.locator(testid('qr-code')).screenshot({ path: file })
    return execFileSync('zbarimg', ['--raw', '-q', file], { encoding: 'utf8' }).trim()
  }
}

// app_prefs.json is rewritten in place: a read in the middle of a write sees
// part of it, which counts as "not there yet" for the waits below.
const readJson = (file) => {
  try {
    return JSON.parse(readFileSync(file, 'utf8'))
  } catch {
    return {}
  }
}

describe('pairing code and status', () => {
  test('the QR code in the dialog decodes to the pairing URI of the LAN address and the running port', async () => {
    await withSimulatedCompanion(async ({ companion, wsPort }) => {
      const page = await openDashboard(companion)
      const uri = `velmora://connect?v=1&host=${LAN_ADDRESS}&wsPort=${wsPort}`
      await page.waitForSelector(`${testid('qr-button')}:not([disabled])`)
      assert.equal(await page.getAttribute(testid('status-dot'), 'data-online'), 'true')
      assert.equal(await page.textContent(testid('endpoint')), `${LAN_ADDRESS}:${wsPort}`)
      await page.click(testid('qr-button'))
      await page.waitForSelector(testid('qr-code'))
      assert.equal(await page.textContent(testid('pairing-uri')), uri)
      assert.equal(await decodeQr(page)(), uri)
      const svg = await page.locator(`${testid('qr-code')} svg`)
      assert.equal(await svg.getAttribute('aria-label'), 'QR code')
      // A press outside the card closes it.
      await page.mouse.click(5, 5)
      await page.waitForSelector(testid('pairing-dialog'), { state: 'detached' })
    })
  })

  test('the LAN address goes away: no code, and the tray opens the dialog at "no network"', async () => {
    await withSimulatedCompanion(async ({ companion, wsPort }) => {
      const page = await openDashboard(companion)
      await page.waitForSelector(`${testid('qr-button')}:not([disabled])`)
      removeLanAddress()
      try {
        await page.waitForFunction((p) => document.querySelector('[data-testid="endpoint"]')?.textContent === `—:${p}`, wsPort, { timeout: 15000 })
        assert.equal(await page.isDisabled(testid('qr-button')), true)
        await companion.post('/__vl/test/tray/click', { id: 'qr' })
        await page.waitForSelector(testid('qr-no-network'))
        assert.equal(await page.locator(testid('qr-code')).count(), 0)
      } finally {
        addLanAddress()
      }
    })
  })

  test('a port that cannot be bound: the dot warns, no code, the tray opens the dialog at the bind error', async () => {
    const blocker = createServer()
    const port = await freePort()
    await new Promise((resolve) => blocker.listen(port, '0.0.0.0', resolve))
    try {
      await withSimulatedCompanion(async ({ companion }) => {
        const page = await openDashboard(companion)
        await eventually(async () => (await page.getAttribute(testid('status-dot'), 'data-online')) === 'false')
        assert.equal(await page.isDisabled(testid('qr-button')), true)
        await companion.post('/__vl/test/tray/click', { id: 'qr' })
        await page.waitForSelector(testid('qr-bind-error'))
        assert.match(await page.locator(testid('qr-bind-error')).innerText(), /Address already in use/)
        assert.equal(await page.locator(testid('qr-starting')).count(), 0, 'no spinner for a server that failed')
        assert.equal(await page.locator(testid('qr-code')).count(), 0)
      }, { wsPort: port })
    } finally {
      blocker.close()
    }
  })
})

describe('settings', () => {
  test('language, text size and the three switches reach the companion', async () => {
    await withSimulatedCompanion(async ({ companion, dirs }) => {
      const page = await openDashboard(companion)
      await openSettings(page)

      await page.click(`${testid('language')} [data-value="vi"]`)
      assert.equal(await page.evaluate(() => document.documentElement.lang), 'vi')
      await eventually(async () => (await browser.calls()).some((c) => c.name === 'set_app_locale' && c.args.locale === 'vi'))
      await page.click(`${testid('language')} [data-value="en"]`)

      await page.click(`${testid('text-size')} [data-value="1.25"]`)
      const win = await eventually(async () => {
        const w = await companion.window()
        return w.zoom === 1.25 && w.minWidth > 1172 && w
      })
      assert.equal(win.minWidth, 1465)
      assert.ok(win.width >= win.minWidth && win.height >= win.minHeight, 'the window grew to its new minimum')

      // Start at login: the real XDG autostart entry, and the tray's check item follows.
      const entry = join(dirs.config, 'autostart', 'Velmora.desktop')
      assert.equal(existsSync(entry), false)
      await page.click(testid('autostart-switch'))
      await eventually(() => existsSync(entry))
      assert.match(readFileSync(entry, 'utf8'), /--hidden/)
      await eventually(async () => (await page.textContent(testid('toast')))?.includes('Start at login is on'))
      await page.click(testid('autostart-switch'))
      await eventually(() => !existsSync(entry))

      const prefsFile = join(dirs.appConfig, 'app_prefs.json')
      await page.click(testid('background-switch'))
      await eventually(() => existsSync(prefsFile) && readJson(prefsFile).runInBackground === false)
      await page.click(testid('normalize-switch'))
      await eventually(() => readJson(prefsFile).audioNormalize === false)
      // The switch follows once the companion has answered.
      await page.waitForSelector(`${testid('normalize-switch')}[data-on="false"]`)

      // Reopened, the dialog reads the switches back from the companion.
      await page.keyboard.press('Escape')
      await openSettings(page)
      await eventually(async () => (await page.getAttribute(testid('background-switch'), 'data-on')) === 'false')
    })
  })

  test('colours: the mode, a mode colour and the accent, kept across a reload', async () => {
    await withSimulatedCompanion(async ({ companion }) => {
      const page = await openDashboard(companion)
      await openSettings(page)
      const mode = () => page.evaluate(() => document.documentElement.dataset.mode)
      const variable = (name) => page.evaluate((n) => document.documentElement.style.getPropertyValue(n), name)
      const start = await mode()
      await page.click(`${testid('app-color')} ${testid('mode-toggle')}`)
      const chosen = start === 'dark' ? 'light' : 'dark'
      assert.equal(await mode(), chosen)

      // The lightness slider of the chosen mode's background, moved to its top.
      const slider = page.locator(`${testid(`mode-colors-${chosen}`)} ${testid('mode-color-bg')} input[data-channel="l"]`)
      await slider.fill(await slider.getAttribute('max'))
      const bg = await variable('--bg')
      assert.match(bg, /^#[0-9a-f]{6}$/)
      assert.equal(await page.textContent(`${testid(`mode-colors-${chosen}`)} ${testid('mode-color-bg')} ${testid('mode-color-hex')}`), bg)

      await page.click(`${testid('accent-swatches')} [data-color="#059669"]`)
      assert.equal(await variable('--brand'), '#059669')
      assert.equal(await page.textContent(testid('accent-value')), '#059669')
      await page.keyboard.press('Escape')
      await page.click('[data-testid="sync"]')

      await page.reload({ waitUntil: 'load' })
      await waitForMount()
      assert.equal(await mode(), chosen)
      assert.equal(await variable('--bg'), bg)
      assert.equal(await variable('--brand'), '#059669')
    })
  })

  test('the checklist counts what is done and opens the pairing dialog', async () => {
    await withSimulatedCompanion(async ({ companion }) => {
      const page = await openDashboard(companion)
      await openSettings(page)
      assert.equal(await page.getAttribute(testid('check-server'), 'data-done'), 'true')
      assert.equal(await page.getAttribute(testid('check-phone'), 'data-done'), 'false')
      assert.equal(await page.textContent(testid('checklist-count')), '1/3')
      await page.click(`${testid('check-phone')} button`)
      await page.waitForSelector(testid('pairing-dialog'))
      assert.equal(await page.locator(testid('settings-dialog')).count(), 0)
      await page.keyboard.press('Escape')
      await openSettings(page)
      await page.click(testid('checklist-hide'))
      assert.equal(await page.locator(testid('checklist')).count(), 0)
      await page.reload({ waitUntil: 'load' })
      await waitForMount()
      await openSettings(page)
      assert.equal(await page.locator(testid('checklist')).count(), 0)
    })
  })

  test('network: a new port is saved, the companion restarts and the code comes back with it', async () => {
    await withSimulatedCompanion(async ({ companion, dirs, wsPort }) => {
      const page = await openDashboard(companion)
      await openSettings(page)
      await page.click('[data-nav="network"]')
      assert.equal(await page.textContent(testid('network-badge')), 'Matches the current listener')
      assert.equal(await page.isDisabled(testid('save-restart')), true)

      const cases = [['80', 'WebSocket port must be between 1024 and 65535'], ['9000a', 'WebSocket port must be a whole number']]
      for (const [draft, message] of cases) {
        await page.fill(testid('ws-port'), draft)
        assert.equal(await page.textContent(testid('network-status')), message)
        assert.equal(await page.isDisabled(testid('save-restart')), true)
      }
      const next = await freePort()
      await page.fill(testid('ws-port'), ` ${next} `)
      assert.equal(await page.textContent(testid('network-badge')), 'Applying')
      // Changes pending: the code is withheld at once.
      assert.equal(await page.isDisabled(testid('qr-button')), true)

      await page.click(testid('save-restart'))
      await page.waitForSelector(testid('restart-dialog'))
      const saved = readJson(join(dirs.appConfig, 'server.json'))
      assert.deepEqual(saved, { wsPort: next, webEnabled: false, webPort: 8090 })

      // The page is loaded anew by the restarted companion and shows the new listener.
      await page.waitForFunction((p) => document.querySelector('[data-testid="endpoint"]')?.textContent.endsWith(`:${p}`), next, { timeout: 20000 })
      await waitForMount()
      await page.waitForSelector(`${testid('qr-button')}:not([disabled])`)
      await page.click(testid('qr-button'))
      await page.waitForSelector(testid('qr-code'))
      assert.equal(await decodeQr(page)(), `velmora://connect?v=1&host=${LAN_ADDRESS}&wsPort=${next}`)
      assert.notEqual(next, wsPort)
    })
  })

  test('updates: with the update servers out of reach the check says it failed', async () => {
    await withSimulatedCompanion(async ({ companion }) => {
      const page = await openDashboard(companion)
      await openSettings(page)
      await page.click('[data-nav="updates"]')
      assert.equal(await page.textContent(testid('update-status')), 'Not checked yet')
      await page.click(testid('update-check'))
      await page.waitForSelector(`${testid('update-status')}[data-state="error"]`, { timeout: 30000 })
      assert.equal(await page.textContent(testid('update-status')), 'Could not check for updates')
    })
  })

  test('export and import through the dialogs', async () => {
    await withSimulatedCompanion(async ({ companion, dirs }) => {
      const page = await openDashboard(companion)
      await openSettings(page)
      await page.click('[data-nav="backup"]')

      const target = join(dirs.root, 'exported.json')
      await companion.post('/__vl/test/dialogs', { answers: [target] })
      await page.click(testid('export-layout'))
      await eventually(() => existsSync(target))
      const exported = readJson(target)
      assert.deepEqual(exported.boards[0].pages[0].buttons.map((b) => b.id).slice(0, 2), ['btn_1', 'btn_2'])
      await eventually(async () => (await page.textContent(testid('toast'))) === 'Layout exported')
      const save = (await browser.calls()).find((c) => c.name === 'dialog.save')
      assert.match(save.args.defaultPath, /^tarnel-layout-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d\.json$/)

      // A cancelled dialog (no answer) writes nothing and says nothing.
      await page.click(testid('toast') + ' button')
      await page.click(testid('export-layout'))
      await eventually(async () => (await browser.calls()).filter((c) => c.name === 'dialog.save').length === 2)
      assert.equal(await page.locator(testid('toast')).count(), 0)

      const file = join(dirs.root, 'two-buttons.json')
      writeFileSync(file, JSON.stringify({ rows: 2, cols: 3, buttons: [{ id: 'x1', label: 'One' }, { id: 'x2', label: 'Two' }] }))
      const chooser = page.waitForEvent('filechooser')
      await page.click(testid('import-layout'))
      await (await chooser).setFiles(file)
      await eventually(async () => (await page.textContent(testid('toast'))) === 'Imported two-buttons.json')
      await page.keyboard.press('Escape')
      assert.deepEqual((await page.locator('[data-testid="tile"]').allInnerTexts()).map((t) => t.trim()), ['One', 'Two'])

      const broken = join(dirs.root, 'broken.json')
      writeFileSync(broken, JSON.stringify({ rows: 'abc', cols: 3, buttons: [] }))
      await openSettings(page)
      const again = page.waitForEvent('filechooser')
      await page.click(testid('import-layout'))
      await (await again).setFiles(broken)
      // Toasts stack until closed: the newest is the last.
      await eventually(async () => (await page.textContent(`${testid('toast')}:last-child`))?.includes('Missing rows/cols fields'))
    })
  })

  test('about: the version and the store pages', async () => {
    await withSimulatedCompanion(async ({ companion }) => {
      const page = await openDashboard(companion)
      await openSettings(page)
      assert.equal(await page.textContent(testid('about-version')), 'v26.11.2622')
      await page.click(testid('store-google'))
      await eventually(async () => (await browser.calls()).some((c) => c.name === 'open_external_link' && c.args.url.startsWith('https://play.google.com/')))
    })
  })
})
