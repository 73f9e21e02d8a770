// The dashboard as people use it, in headless Chromium against the real
// companion: a small browser window and a large text size leave every
// control of the editor and the settings within reach, toasts stack in a
// place of their own and cover no control, a touch screen (no hover) uses
// every board and page control, the keyboard reaches them too, and long
// labels are drawn smaller in the editor's tiles.
//
//   VELMORA_BIN       the program (required)
//   VELMORA_CHROMIUM  the browser (default /usr/bin/chromium)
//
// Run inside a private network namespace (the ports are fixed):
//   unshare -n bash -c 'ip link set lo up && node --test tests/ui-browser/dashboard_layout.test.mjs'
import { after, afterEach, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { companionSession, eventually as poll } from '../e2e/lib/companion.mjs'
import { launchBrowser } from './lib/browser.mjs'

const eventually = (fn, what) => poll(fn, { what, timeoutMs: 10000 })
// An action on a control that cannot be reached fails in this time rather than the test's.
const ACTION_MS = 4000

let browser
let session
let context
before(async () => {
  browser = await launchBrowser()
  session = await companionSession()
})
after(async () => {
  await browser?.close()
  await session?.stop()
})
afterEach(async () => {
  await context?.close()
  context = null
})

const testid = (id) => `[data-testid="${id}"]`

// A first start of the dashboard (empty page storage but for `storage`) in a
// context of its own, signed in, once the default board's tiles are drawn.
async function openDashboard({ viewport, storage = {}, contextOptions = {} }) {
  const { c } = session
  await c.clearPageStorage()
  if (Object.keys(storage).length) await c.setPageStorage({ set: storage })
  context = await browser.newContext({ viewport, locale: 'en-US', ...contextOptions })
  const page = await context.newPage()
  page.setDefaultTimeout(ACTION_MS)
  page.on('pageerror', (e) => console.log(`[page error] ${e.message}`))
  await page.goto(`${c.origin}/__vl/login?token=${encodeURIComponent(c.token)}`, { waitUntil: 'load' })
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="tile"]').length === 9, null, { timeout: 15000 })
  return page
}

// The answers for the companion's next yes/no questions.
async function answerDialogs(...answers) {
  const res = await session.c.post('/__vl/test/dialogs', { answers })
  assert.equal(res.status, 200)
}

// Every enabled control shown inside `scope` passes the checks of a click
// (scrolled into view, visible, steady, and the element a pointer there
// would hit) without being clicked. Answers how many there were.
async function assertAllReachable(page, scope, what) {
  const controls = page.locator(scope).locator('button, input, select, textarea, [data-tile]')
  const count = await controls.count()
  let checked = 0
  for (let i = 0; i < count; i++) {
    const control = controls.nth(i)
    if (!(await control.isVisible()) || (await control.isDisabled())) continue
    const name = await control.evaluate((el) =>
      el.dataset.testid || el.dataset.value || el.title || el.getAttribute('aria-label') || el.textContent.trim().slice(0, 30) || el.outerHTML.slice(0, 60))
    await control.click({ trial: true }).catch((e) => assert.fail(`${what}: "${name}" cannot be reached: ${e.message.split('\n')[0]}`))
    checked++
  }
  return checked
}

const zoomOf = (page) => page.evaluate(() => getComputedStyle(document.documentElement).zoom)
const tileCount = (page) => page.locator(testid('tile')).count()
const pageTabCount = (page) => page.locator('[data-page-tab]').count()

describe('a small window and a large text size', () => {
  for (const scale of ['1', '1.6']) {
    test(`every control of the editor is reachable and works at 1024 × 640, text size ${scale}`, async () => {
      const page = await openDashboard({ viewport: { width: 1024, height: 640 }, storage: { 'vl-ui-scale': scale } })
      // The text size applies in a browser too: the page zooms its own root.
      assert.equal(Number(await zoomOf(page)), Number(scale))

      // The fourth column, then each tab of the button editor.
      await page.click(`[data-tile]:has([data-button-id="btn_4"])`)
      await page.waitForSelector(testid('function-tab'))
      assert.ok(await assertAllReachable(page, 'main', 'Function tab') > 40)
      await page.click(testid('editor-tab-style'))
      await page.waitForSelector(testid('style-tab'))
      assert.ok(await assertAllReachable(page, testid('button-editor'), 'Style tab') > 20)

      // The named ones do what they say.
      await answerDialogs(true)
      await page.click(testid('tidy-up'))
      await page.waitForSelector(`${testid('toast')}:has-text("The buttons are already tidy")`)
      await page.click(testid('add-button'))
      await eventually(async () => (await tileCount(page)) === 10, 'a tenth button')
      const canvas = page.locator(testid('grid-canvas'))
      await page.click(`${testid('rows-stepper')} [data-step="up"]`)
      await eventually(async () => (await canvas.getAttribute('data-rows')) === '12', 'one more row')
      await page.click(`${testid('cols-stepper')} [data-step="up"]`)
      await eventually(async () => (await canvas.getAttribute('data-cols')) === '15', 'one more column')
      await page.click(testid('add-page'))
      await eventually(async () => (await pageTabCount(page)) === 2, 'a second page')
      // Every control is still reachable with the toast shown and the grid grown.
      await assertAllReachable(page, 'main', 'after the changes')
    })

    test(`every control of the settings is reachable at 1024 × 640, text size ${scale}`, async () => {
      const page = await openDashboard({ viewport: { width: 1024, height: 640 }, storage: { 'vl-ui-scale': scale } })
      await page.click(testid('settings-button'))
      await page.waitForSelector(testid('settings-dialog'))
      assert.ok(await assertAllReachable(page, testid('settings-dialog'), 'settings') > 25)
      // The last section's entry, then a text size chosen in the dialog changes the page's zoom at once.
      await page.click('[data-nav="about"]')
      await page.click(`${testid('text-size')} [data-value="1.25"]`)
      await eventually(async () => Number(await zoomOf(page)) === 1.25, 'the page zoomed to 125 %')
      assert.ok(await assertAllReachable(page, testid('settings-dialog'), 'settings at 125 %') > 25)
    })
  }
})

describe('toasts', () => {
  // Controls that a toast must never lie over: the page tabs, "Add page", and the rest of the editor.
  const GUARDED = '[data-page-tab], [data-testid="add-page"], [data-testid="grid-editor"] button, [data-testid="top-bar"] button'

  for (const viewport of [{ width: 1172, height: 626 }, { width: 1280, height: 800 }]) {
    test(`stack, each closable, and cover no control at ${viewport.width} × ${viewport.height}`, async () => {
      const page = await openDashboard({ viewport })
      await page.click(testid('add-page'))
      await eventually(async () => (await pageTabCount(page)) === 2, 'a second page')
      await page.click('[data-page-tab="0"] button')
      // Two toasts of their own: the tidy-up that moved buttons, then the one that found them tidy.
      await page.click(`[data-tile]:has([data-button-id="btn_1"])`)
      await page.keyboard.press('Shift+ArrowRight')
      await answerDialogs(true, true)
      await page.click(testid('tidy-up'))
      await page.waitForSelector(`${testid('toast')}:has-text("Buttons tidied up")`)
      await page.click(testid('tidy-up'))
      await page.waitForSelector(`${testid('toast')}:has-text("The buttons are already tidy")`)
      const toasts = page.locator(testid('toast'))
      assert.equal(await toasts.count(), 2)

      const boxes = async (locator) => {
        const out = []
        for (let i = 0; i < (await locator.count()); i++) out.push(await locator.nth(i).boundingBox())
        return out
      }
      const overlaps = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height
      const guarded = (await boxes(page.locator(GUARDED))).filter(Boolean)
      for (const toast of await boxes(toasts)) {
        assert.ok(toast.y + toast.height <= viewport.height, 'the toast is on screen')
        for (const control of guarded) assert.ok(!overlaps(toast, control), `a toast at ${JSON.stringify(toast)} covers a control at ${JSON.stringify(control)}`)
      }
      // The page tabs and "Add page" still take clicks while the toasts are shown.
      await page.click('[data-page-tab="1"] button')
      await page.click(testid('add-page'))
      await eventually(async () => (await pageTabCount(page)) === 3, 'a third page')

      // Each toast closes on its own.
      await toasts.filter({ hasText: 'Buttons tidied up' }).locator(testid('toast-close')).click()
      await eventually(async () => (await toasts.count()) === 1, 'one toast left')
      assert.equal(await toasts.innerText(), 'The buttons are already tidy')
      await toasts.locator(testid('toast-close')).click()
      await eventually(async () => (await toasts.count()) === 0, 'no toast left')
    })
  }
})

describe('no control needs hover', () => {
  const boardChips = (page) => page.locator('[data-board-id]')

  test('a touch screen without hover uses every board and page control', async () => {
    const page = await openDashboard({ viewport: { width: 1280, height: 800 }, contextOptions: { hasTouch: true } })
    assert.equal(await page.evaluate(() => matchMedia('(hover: none)').matches), true)

    await page.tap(testid('add-board'))
    await eventually(async () => (await boardChips(page).count()) === 2, 'a second board')
    await page.tap('[data-board-id="board_1"] [data-action="duplicate"]')
    await eventually(async () => (await boardChips(page).count()) === 3, 'a copy of the first board')
    await answerDialogs(true)
    await page.tap('[data-board-id="board_1"] [data-action="remove"]')
    await eventually(async () => (await boardChips(page).locator('[data-board-id="board_1"]').count()) === 0 &&
      (await boardChips(page).count()) === 2, 'the first board removed')

    await page.tap(testid('add-page'))
    await eventually(async () => (await pageTabCount(page)) === 2, 'a second page')
    await page.tap('[data-page-tab="1"] [data-action="rename"]')
    await page.fill(testid('page-name-field'), 'Touch')
    await page.keyboard.press('Enter')
    await page.waitForSelector('[data-page-tab="1"]:has-text("Touch")')
    await page.tap('[data-page-tab="1"] [data-action="remove"]')
    await eventually(async () => (await pageTabCount(page)) === 1, 'the page removed')
  })

  test('the keyboard reaches a board\'s and a page\'s controls, which show while focused', async () => {
    const page = await openDashboard({ viewport: { width: 1280, height: 800 } })
    await page.click(testid('add-page'))
    await eventually(async () => (await pageTabCount(page)) === 2, 'a second page')
    // Put the pointer where it reveals nothing.
    await page.mouse.move(5, 795)

    const focusedAction = () => page.evaluate(() => {
      const el = document.activeElement
      return el?.dataset.action ? { action: el.dataset.action, opacity: getComputedStyle(el).opacity } : null
    })
    await page.focus('[data-board-id="board_1"] [data-testid="board-name"]')
    await page.keyboard.press('Tab')
    assert.deepEqual(await focusedAction(), { action: 'duplicate', opacity: '1' })
    await page.keyboard.press('Enter')
    await eventually(async () => (await boardChips(page).count()) === 2, 'a copy of the board')

    await page.focus('[data-page-tab="1"] button')
    await page.keyboard.press('Tab')
    assert.deepEqual(await focusedAction(), { action: 'rename', opacity: '1' })
    await page.keyboard.press('Tab')
    assert.deepEqual(await focusedAction(), { action: 'remove', opacity: '1' })
    await page.keyboard.press('Enter')
    await eventually(async () => (await pageTabCount(page)) === 1, 'the page removed')
  })
})

describe('tile labels', () => {
  test('a label longer than 8 characters is drawn smaller in the editor\'s tiles', async () => {
    const page = await openDashboard({ viewport: { width: 1280, height: 800 } })
    const labelSize = (id) => page.locator(`[data-button-id="${id}"] [data-testid="tile-label"]`)
      .evaluate((el) => [el.textContent, parseFloat(getComputedStyle(el).fontSize)])
    // Tiles of one size: "Copy" (4), "Terminal" (8), "Screenshot" (10), "Lock screen" (11).
    const [copy, terminal, screenshot, lock] = await Promise.all(['btn_1', 'btn_8', 'btn_3', 'btn_9'].map(labelSize))
    assert.deepEqual([copy[0], terminal[0], screenshot[0], lock[0]], ['Copy', 'Terminal', 'Screenshot', 'Lock screen'])
    assert.equal(terminal[1], copy[1], 'up to 8 characters: one size')
    assert.ok(screenshot[1] < terminal[1], `"Screenshot" (${screenshot[1]} px) is smaller than "Terminal" (${terminal[1]} px)`)
    assert.equal(lock[1], screenshot[1])
  })
})
