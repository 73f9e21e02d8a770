// The loopback dashboard as a person meets it in a browser: the plain
// address without signing in, a tab that outlives a restart of the
// companion, a second browser profile with an empty storage, and the yes/no
// questions answered in the browser's own dialog. Each test has a companion
// of its own (fixed dashboard ports: run inside a network namespace).
//
// Run: VELMORA_BIN=<build>/velmora-companion node --test --test-concurrency=1 headless_dashboard.test.mjs
import { describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { BIN, eventually, freePort, startCompanionAt } from '../e2e/lib/companion.mjs'
import { browserPerFile, pageLayout, signIn, suitePage, suiteSession } from './lib/browser.mjs'

const suite = browserPerFile()
const page = () => suitePage(suite)
const session = (options) => suiteSession(suite, options)

// A board of ten buttons: five in the first row, four in the second and the
// last alone in the third, where "Tidy up" takes it to the free end of the
// second; and a second board.
function tenButtons() {
  const at = (i) => (i < 5 ? [i * 3, 0] : i < 9 ? [(i - 5) * 3, 3] : [0, 6])
  const buttons = Array.from({ length: 10 }, (_, i) => ({
    id: `b${i}`, label: `Mine ${i}`, x: at(i)[0], y: at(i)[1], w: 3, h: 3,
    backgroundColor: '#334155', actionType: 'shortcut', shortcutValue: 'Ctrl+C',
  }))
  return JSON.stringify({
    activeBoardId: 'board_1',
    boards: [
      { id: 'board_1', name: 'Mine', gridUnit: 3, rows: 9, cols: 15, pages: [{ id: 'page_1', name: 'One', buttons }] },
      { id: 'board_2', name: 'Other', gridUnit: 3, rows: 9, cols: 12, pages: [{ id: 'page_1', name: 'One', buttons: [] }] },
    ],
  }, null, 2)
}

const layoutText = (dirs) => readFileSync(join(dirs.appConfig, 'layout.json'), 'utf8')
const layoutFile = (dirs) => JSON.parse(layoutText(dirs))
const fileButtons = (dirs) => layoutFile(dirs).boards[0].pages[0].buttons.map((b) => b.id)
const tiles = (p) => p.locator('[data-testid="tile"]')

describe('signing in', () => {
  test('the plain address without signing in shows the not-signed-in state and saves nothing', async () => {
    const s = await session({ files: { 'layout.json': tenButtons() } })
    const { page: p, calls } = await page()
    await p.goto(s.c.origin + '/', { waitUntil: 'load' })
    const panel = p.getByTestId('sign-in-required')
    await panel.waitFor()
    const text = await panel.innerText()
    assert.match(text, /Not signed in/)
    assert.match(text, /dashboard\.json/)
    assert.match(text, /make run/)
    assert.equal(await tiles(p).count(), 0, 'no dashboard that only looks alive')
    assert.equal(await p.getByTestId('top-bar').count(), 0)
    assert.equal((await calls()).some((c) => c.name === 'save_layout_config'), false, 'nothing pushed')
    assert.equal(layoutText(s.dirs), tenButtons(), 'layout.json as it was')
    assert.equal((await s.c.pageStorage()).local_layout_draft, undefined)
  })

  test('a tab signed in before a restart of the companion still saves after it', async () => {
    // The tab keeps its origin: the same dashboard port for both runs.
    const port = String(await freePort())
    const s = await session({ env: { VELMORA_DASHBOARD_PORT: port } })
    const browser = await page()
    const { page: p } = browser
    await signIn(browser, s.c)
    assert.equal(await tiles(p).count(), 9)

    const reloaded = p.waitForEvent('load', { timeout: 30000 })
    await s.c.stop()
    const again = await startCompanionAt(BIN, s.dirs, { env: { VELMORA_DASHBOARD_PORT: port }, keepSession: true })
    suite.cleanups.push(() => again.stop())
    assert.equal(again.token, s.c.token, 'the secret survives the restart')
    // The tab follows the companion back (it loads itself anew) and is still signed in.
    await reloaded
    await p.waitForFunction(() => document.querySelectorAll('[data-testid="tile"]').length === 9)
    await p.click('[data-testid="add-button"]')
    await p.click('[data-testid="save"]')
    await p.waitForSelector('[data-testid="unsaved-bar"]', { state: 'detached' })
    await eventually(() => fileButtons(s.dirs).length === 10, { what: 'the save in layout.json' })
    assert.equal(await p.getByTestId('sign-in-required').count(), 0)
  })
})

describe('one storage for every browser profile', () => {
  test('a second, empty profile sees the first profile\'s layout and leaves layout.json as it was', async () => {
    const s = await session({ files: { 'layout.json': tenButtons() } })
    const first = await page()
    await signIn(first, s.c)
    assert.equal(await tiles(first.page).count(), 10, 'an earlier layout.json is the saved copy at first')
    await first.page.click('[data-testid="add-button"]')
    await first.page.click('[data-testid="save"]')
    await eventually(() => fileButtons(s.dirs).length === 11, { what: 'the save in layout.json' })
    // The save ends in the page once its draft is gone from the storage too.
    await first.page.waitForSelector('[data-testid="unsaved-bar"]', { state: 'detached' })
    await first.page.evaluate(() => window.__vlRecord.storageSettled())
    const saved = layoutText(s.dirs)
    await first.close()

    const second = await page()
    await signIn(second, s.c)
    await second.page.waitForFunction(() => document.querySelectorAll('[data-testid="tile"]').length === 11)
    const pushed = await eventually(async () => (await second.calls()).find((c) => c.name === 'save_layout_config'),
      { what: 'the start-up push' })
    assert.equal(pushed.args.layout.boards[0].pages[0].buttons.length, 11, 'the saved layout, not the default')
    assert.deepEqual((await pageLayout(second.page)).boards[0].pages[0].buttons.map((b) => b.label).slice(0, 10),
      Array.from({ length: 10 }, (_, i) => `Mine ${i}`))
    await eventually(async () => (await second.calls()).some((c) => c.name === 'get_input_permission_diagnostics'))
    assert.deepEqual(layoutFile(s.dirs), JSON.parse(saved))
  })
})

describe('questions in the browser', () => {
  // The browser's dialog answers: each entry accepts (true) or dismisses (false) one box.
  function answerWith(p, answers) {
    const asked = []
    p.on('dialog', async (dialog) => {
      asked.push({ type: dialog.type(), message: dialog.message() })
      if (answers.shift()) await dialog.accept()
      else await dialog.dismiss()
    })
    return asked
  }

  test('"Tidy up" and "Delete board" act after a yes and do nothing after a no', async () => {
    const s = await session({ files: { 'layout.json': tenButtons() } })
    const browser = await page()
    const { page: p } = browser
    await signIn(browser, s.c)
    const asked = answerWith(p, [false, true, false, true])
    const lastAt = async () => {
      const b9 = (await pageLayout(p)).boards[0].pages[0].buttons.find((b) => b.id === 'b9')
      return [b9.x, b9.y]
    }
    // Once a question is answered the page has acted on the answer.
    const answered = (n) => p.waitForFunction((k) => window.__vlRecord.answered.filter((c) => c === 'dialog.ask').length === k, n)

    await p.click('[data-testid="tidy-up"]')
    await answered(1)
    assert.deepEqual(await lastAt(), [0, 6], 'no: nothing moves')
    assert.equal(await p.getByTestId('unsaved-bar').count(), 0)

    await p.click('[data-testid="tidy-up"]')
    await p.waitForSelector('[data-testid="unsaved-bar"]')
    assert.deepEqual(await lastAt(), [12, 3], 'yes: the gap is closed')

    const other = p.locator('[data-board-id="board_2"]')
    await other.hover()
    await other.locator('[data-action="remove"]').click()
    await answered(3)
    assert.equal(await p.locator('[data-board-id]').count(), 2, 'no: the board stays')
    await other.hover()
    await other.locator('[data-action="remove"]').click()
    await p.waitForFunction(() => document.querySelectorAll('[data-board-id]').length === 1)
    assert.deepEqual((await pageLayout(p)).boards.map((b) => b.id), ['board_1'])

    assert.equal(asked.length, 4)
    for (const question of asked) assert.equal(question.type, 'confirm')
  })
})
