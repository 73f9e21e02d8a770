// The grid editor in headless Chromium against a running companion: adding,
// moving, resizing, copying and pasting buttons, boards and pages, saving
// (to layout.json and to a connected pad) and discarding.
//
//   VELMORA_DASHBOARD_URL    the dashboard's origin, e.g. http://127.0.0.1:18089 (required)
//   VELMORA_DASHBOARD_TOKEN  the sign-in secret (required); the companion must run with
//                            VELMORA_TEST_HOOKS=1 so that the tests can answer its dialogs
//   VELMORA_LAYOUT_FILE      the companion's layout.json (required)
//   VELMORA_PAD_URL          the companion's pad WebSocket, e.g. ws://127.0.0.1:8089 (required)
//   VELMORA_CHROMIUM         the browser (default /usr/bin/chromium)
//
// Run: node --test --test-concurrency=1 tests/ui-browser/editor.test.mjs
// Every test opens the page in a fresh browser profile, so it starts from the
// dashboard's default layout, which the page then pushes to the companion.
// Uses playwright-core from ui/node_modules and ws from tests/e2e/node_modules.
import { afterEach, beforeEach, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { createRequire } from 'node:module'
import { tmpdir } from 'node:os'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { eventually as poll } from '../e2e/lib/companion.mjs'
import { Pad } from '../e2e/lib/pad.mjs'
import { CHROMIUM_FLAGS, pageLayout as pageLayoutOf, pageStorageItems, recordBridgeCalls } from './lib/browser.mjs'

const here = dirname(fileURLToPath(import.meta.url))
const { chromium } = createRequire(join(here, '../../ui/package.json'))('playwright-core')

function required(name) {
  const value = process.env[name]
  if (!value) throw new Error(`${name} is not set`)
  return value
}

const origin = required('VELMORA_DASHBOARD_URL').replace(/\/+$/, '')
const token = required('VELMORA_DASHBOARD_TOKEN')
const layoutFile = required('VELMORA_LAYOUT_FILE')
const padUrl = required('VELMORA_PAD_URL')
const browserPath = process.env.VELMORA_CHROMIUM || '/usr/bin/chromium'

const eventually = (fn, what) => poll(fn, { what, timeoutMs: 10000 })

// The answers for the companion's next native dialogs (yes/no questions).
async function answerDialogs(...answers) {
  const res = await fetch(`${origin}/__vl/test/dialogs`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body: JSON.stringify({ answers }),
  })
  assert.equal(res.status, 200, 'the companion must run with VELMORA_TEST_HOOKS=1')
}

// The companion keeps the page's storage: emptied, the next page is a first start.
async function clearPageStorage() {
  const headers = { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' }
  const items = (await (await fetch(`${origin}/__vl/storage`, { headers })).json()).ok
  const res = await fetch(`${origin}/__vl/storage`, {
    method: 'POST', headers, body: JSON.stringify({ remove: Object.keys(items) }),
  })
  assert.equal(res.status, 200)
}

function storedLayoutFile() {
  return JSON.parse(readFileSync(layoutFile, 'utf8'))
}

// A greeted pad that keeps every message it is sent.
function connectPad() {
  return Pad.connect(Number(new URL(padUrl).port), { greeting: true })
}

let context
let page
let profile

async function openDashboard() {
  await clearPageStorage()
  profile = mkdtempSync(join(tmpdir(), 'velmora-editor-'))
  context = await chromium.launchPersistentContext(profile, {
    executablePath: browserPath,
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: { width: 1280, height: 800 },
  })
  await context.addInitScript(recordBridgeCalls)
  page = context.pages()[0] ?? (await context.newPage())
  page.on('pageerror', (e) => console.log(`[page error] ${e.message}`))
  await page.goto(`${origin}/__vl/login?token=${encodeURIComponent(token)}`, { waitUntil: 'load' })
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="tile"]').length === 9)
  // The clean start has handed the default layout to the companion.
  await eventually(() => storedLayoutFile().boards?.[0]?.pages?.[0]?.buttons?.length === 9, 'default layout in layout.json')
}

const tile = (id) => page.locator(`[data-tile]:has([data-button-id="${id}"])`)
const tileCount = () => page.locator('[data-testid="tile"]').count()

// The page's working copy: the draft while there are edits, else the saved one.
function pageLayout() {
  return pageLayoutOf(page)
}

async function rectOf(id) {
  const layout = await pageLayout()
  const button = layout.pages.flatMap((p) => p.buttons).find((b) => b.id === id)
  return button && [button.x, button.y, button.w, button.h]
}

async function dragBy(locator, dx, dy) {
  const box = await locator.boundingBox()
  const x = box.x + box.width / 2
  const y = box.y + box.height / 2
  await page.mouse.move(x, y)
  await page.mouse.down()
  await page.mouse.move(x + dx, y + dy, { steps: 8 })
  await page.mouse.up()
}

async function cellSize() {
  const box = await page.locator('[data-testid="grid-canvas"]').boundingBox()
  const layout = await pageLayout()
  return { w: box.width / layout.cols, h: box.height / layout.rows }
}

describe('grid editor', () => {
  // Answers left over from an earlier test are dropped first.
  beforeEach(async () => {
    await answerDialogs()
    await openDashboard()
  })
  afterEach(async () => {
    await context?.close()
    rmSync(profile, { recursive: true, force: true })
  })

  test('adds a button; saving reaches layout.json and a connected pad', async () => {
    const pad = await connectPad()
    try {
      await page.click('[data-testid="add-button"]')
      assert.equal(await tileCount(), 10)
      await page.waitForSelector('[data-testid="unsaved-bar"]')
      const added = (await pageLayout()).pages[0].buttons.at(-1)
      assert.deepEqual([added.label, added.x, added.y, added.w, added.h], ['Button 10', 3, 6, 3, 3])
      assert.equal(storedLayoutFile().boards[0].pages[0].buttons.length, 9, 'nothing is written before Save')

      await page.click('[data-testid="save"]')
      await page.waitForSelector('[data-testid="unsaved-bar"]', { state: 'detached' })
      const saved = await eventually(() => {
        const file = storedLayoutFile()
        return file.boards[0].pages[0].buttons.length === 10 && file
      }, 'saved layout in layout.json')
      assert.ok(saved.boards[0].pages[0].buttons.some((b) => b.id === added.id))
      assert.ok(saved.iconData['mdi:button'], 'the icon shapes travel with the layout')
      await eventually(
        () => pad.messages.some((m) => m.type === 'sync_layout' && m.payload.buttons?.some((b) => b.id === added.id)),
        'saved layout at the pad',
      )
    } finally {
      pad.close()
    }
  })

  test('moves a button onto another, which is pushed to the nearest free spot', async () => {
    const cell = await cellSize()
    await dragBy(tile('btn_1'), 3 * cell.w, 0)
    assert.deepEqual(await rectOf('btn_1'), [3, 0, 3, 3])
    assert.deepEqual(await rectOf('btn_2'), [0, 0, 3, 3])
  })

  test('resizes a button from its east handle', async () => {
    const cell = await cellSize()
    await tile('btn_9').click()
    await dragBy(tile('btn_9').locator('[data-handle="e"]'), 3 * cell.w, 0)
    assert.deepEqual(await rectOf('btn_9'), [0, 6, 6, 3])
  })

  test('copies and pastes a button with the keyboard', async () => {
    await tile('btn_1').click()
    await page.keyboard.press('Control+c')
    await page.keyboard.press('Control+v')
    assert.equal(await tileCount(), 10)
    const copy = (await pageLayout()).pages[0].buttons.at(-1)
    assert.deepEqual([copy.label, copy.shortcutValue, copy.x, copy.y], ['Copy (copy)', 'Ctrl+C', 3, 6])
    assert.notEqual(copy.id, 'btn_1')
  })

  test('adds and removes boards and pages', async () => {
    await page.click('[data-testid="add-page"]')
    assert.equal(await page.locator('[data-page-tab]').count(), 2)
    assert.equal(await tileCount(), 0, 'the new page is shown')
    await page.locator('[data-page-tab="1"]').hover()
    await page.click('[data-page-tab="1"] [data-action="remove"]')
    assert.equal(await page.locator('[data-page-tab]').count(), 1)

    await page.click('[data-testid="add-board"]')
    assert.equal(await page.locator('[data-board-id]').count(), 2)
    const layout = await pageLayout()
    assert.equal(layout.activeBoardId, layout.boards[1].id)
    assert.equal(layout.boards[1].name, 'Board 2')

    const second = page.locator(`[data-board-id="${layout.boards[1].id}"]`)
    await answerDialogs(false)
    await second.hover()
    await second.locator('[data-action="remove"]').click()
    // Once the question is answered the page has acted on the answer.
    await page.waitForFunction(() => window.__vlRecord.answered.includes('dialog.ask'))
    assert.equal(await page.locator('[data-board-id]').count(), 2, 'a "no" keeps the board')
    await answerDialogs(true)
    await second.hover()
    await second.locator('[data-action="remove"]').click()
    await page.waitForFunction(() => document.querySelectorAll('[data-board-id]').length === 1)
    assert.equal(await tileCount(), 9, 'the remaining board is shown')
  })

  test('discards edits back to the saved layout', async () => {
    await page.click('[data-testid="add-button"]')
    await page.click('[data-testid="add-page"]')
    await page.click('[data-testid="discard"]')
    await page.waitForSelector('[data-testid="unsaved-bar"]', { state: 'detached' })
    assert.equal(await tileCount(), 9)
    assert.equal(await page.locator('[data-page-tab]').count(), 1)
    assert.equal((await pageStorageItems(page)).local_layout_draft, undefined)
    assert.equal(storedLayoutFile().boards[0].pages[0].buttons.length, 9)
  })
})
