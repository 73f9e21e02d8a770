// The dashboard as people keep it open: two browser profiles editing the same
// layout, a sign-in that outlives the browser, the server's real state when
// its port is taken, switch buttons whose board goes away, and the faults a
// new user met (a stored button without an id, the browser's own keys, the
// devices list). Each test has a companion of its own (fixed dashboard
// ports: run inside a network namespace).
//
// Run: VELMORA_BIN=<build>/velmora-companion node --test --test-concurrency=1 open_dashboards.test.mjs
import { describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { createRequire } from 'node:module'
import { BIN, eventually, freePort, startCompanionAt } from '../e2e/lib/companion.mjs'
import {
  browserPerFile, CHROMIUM_FLAGS, pageLayout, recordBridgeCalls, signIn, suitePage, suiteSession, VIEWPORT,
} from './lib/browser.mjs'

const { chromium } = createRequire(join(import.meta.dirname, '../../ui/package.json'))('playwright-core')
const suite = browserPerFile()
const page = () => suitePage(suite)
const session = (options) => suiteSession(suite, options)

// A companion (session options) and a page signed in to it: {s, browser, p}.
async function signedIn(options) {
  const s = await session(options)
  const browser = await page()
  await signIn(browser, s.c)
  return { s, browser, p: browser.page }
}

const button = (id, label, x, extra = {}) => ({
  id, label, x, y: 0, w: 3, h: 3, backgroundColor: '#334155', actionType: 'shortcut', shortcutValue: 'Ctrl+C', ...extra,
})

function layoutJson(boards) {
  return JSON.stringify({ activeBoardId: boards[0].id, boards }, null, 2)
}

const board = (id, name, buttons) => ({ id, name, gridUnit: 3, rows: 9, cols: 15, pages: [{ id: 'page_1', name: 'One', buttons }] })
const twoButtons = () => layoutJson([board('board_1', 'Mine', [button('b0', 'Zero', 0), button('b1', 'One', 3)])])

const layoutFile = (dirs) => JSON.parse(readFileSync(join(dirs.appConfig, 'layout.json'), 'utf8'))
const fileIds = (dirs) => layoutFile(dirs).boards[0].pages[0].buttons.map((b) => b.id)
const tileIds = (p) => p.locator('[data-testid="tile"]').evaluateAll((tiles) => tiles.map((t) => t.dataset.buttonId))
const sameIds = (a, b) => JSON.stringify([...a].sort()) === JSON.stringify([...b].sort())

// Adds a button through the editor and answers its id (the editor selects it).
async function addButton(p) {
  await p.click('[data-testid="add-button"]')
  return p.locator('[data-testid="tile"]:has([data-testid="tile-selected"])').getAttribute('data-button-id')
}

async function save(p) {
  await p.click('[data-testid="save"]')
  await p.waitForSelector('[data-testid="unsaved-bar"]', { state: 'detached' })
}

describe('two open dashboards', () => {
  test('edit and save in turn: each follows the other, and a page with edits is asked before anything is overwritten', async () => {
    const s = await session({ files: { 'layout.json': twoButtons() } })
    const a = await page()
    const b = await page()
    await signIn(a, s.c)
    await signIn(b, s.c)
    const shows = (p, ids, what) => eventually(async () => sameIds(await tileIds(p), ids), { what })

    // A saves; B, without edits and without a reload, shows it.
    const fromA = await addButton(a.page)
    await save(a.page)
    await eventually(() => fileIds(s.dirs).includes(fromA), { what: "A's save in layout.json" })
    await shows(b.page, ['b0', 'b1', fromA], "A's button in B")
    assert.equal(await b.page.getByTestId('unsaved-bar').count(), 0)

    // B saves on top; A follows.
    const fromB = await addButton(b.page)
    await save(b.page)
    await shows(a.page, ['b0', 'b1', fromA, fromB], "B's button in A")
    assert.deepEqual(fileIds(s.dirs).sort(), ['b0', 'b1', fromA, fromB].sort())

    // Both edit; B saves first. A keeps its edit on screen and is asked.
    const pendingA = await addButton(a.page)
    const fromB2 = await addButton(b.page)
    await save(b.page)
    await a.page.waitForSelector('[data-testid="unsaved-bar"][data-saved-elsewhere="true"]')
    assert.ok((await tileIds(a.page)).includes(pendingA), "A's own edit still shown")
    // Neither Ctrl+S nor the top bar's Sync saves over B unasked.
    await a.page.keyboard.press('Control+s')
    await a.page.click('[data-testid="sync"]')
    await a.page.evaluate(() => window.__vlRecord.storageSettled())
    assert.deepEqual(fileIds(s.dirs).sort(), ['b0', 'b1', fromA, fromB, fromB2].sort(), "B's save stands")
    assert.equal((await pageLayout(b.page)).boards[0].pages[0].buttons.length, 5)

    // A takes B's layout, then adds again and saves: nothing of either is lost.
    await a.page.click('[data-testid="take-theirs"]')
    await shows(a.page, ['b0', 'b1', fromA, fromB, fromB2], "B's layout in A")
    assert.equal(await a.page.getByTestId('unsaved-bar').count(), 0)
    const fromA2 = await addButton(a.page)
    await save(a.page)
    const all = ['b0', 'b1', fromA, fromB, fromB2, fromA2]
    await shows(b.page, all, "A's last button in B")
    await eventually(() => sameIds(fileIds(s.dirs), all), { what: 'every button in layout.json' })

    // The other choice: B edits, A saves, B keeps its own and saves over A's.
    const pendingB = await addButton(b.page)
    const lostByChoice = await addButton(a.page)
    await save(a.page)
    await b.page.waitForSelector('[data-testid="unsaved-bar"][data-saved-elsewhere="true"]')
    await b.page.click('[data-testid="keep-mine"]')
    await b.page.waitForSelector('[data-testid="unsaved-bar"]', { state: 'detached' })
    await eventually(() => sameIds(fileIds(s.dirs), [...all, pendingB]), { what: "B's layout in layout.json" })
    await shows(a.page, [...all, pendingB], "B's choice in A")
    assert.ok(!(await tileIds(a.page)).includes(lostByChoice))
  })
})

describe('the sign-in', () => {
  // A browser profile on disk, closed and opened again as a person restarts the browser.
  async function openProfile(dir) {
    const context = await chromium.launchPersistentContext(dir, {
      executablePath: process.env.VELMORA_CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args: CHROMIUM_FLAGS,
      viewport: VIEWPORT,
      locale: 'en-US',
    })
    await context.addInitScript(recordBridgeCalls)
    return { context, page: context.pages()[0] ?? (await context.newPage()) }
  }

  test('outlives the browser, and ends with a new secret', async () => {
    const port = String(await freePort())
    const s = await session({ env: { VELMORA_DASHBOARD_PORT: port } })
    const dir = mkdtempSync(join(tmpdir(), 'velmora-profile-'))
    suite.cleanups.push(() => rmSync(dir, { recursive: true, force: true }))

    let profile = await openProfile(dir)
    await signIn(profile, s.c)
    await profile.context.close()

    profile = await openProfile(dir)
    await profile.page.goto(s.c.origin + '/', { waitUntil: 'load' })
    await profile.page.waitForFunction(() => document.querySelectorAll('[data-testid="tile"]').length === 9)
    assert.equal(await profile.page.getByTestId('sign-in-required').count(), 0)
    await profile.context.close()

    // dashboard.json removed and the program started again: a new secret.
    await s.c.stop()
    rmSync(join(s.dirs.appRuntime, 'dashboard.json'))
    const again = await startCompanionAt(BIN, s.dirs, { env: { VELMORA_DASHBOARD_PORT: port } })
    suite.cleanups.push(() => again.stop())
    assert.notEqual(again.token, s.c.token)
    profile = await openProfile(dir)
    suite.cleanups.push(() => profile.context.close())
    await profile.page.goto(again.origin + '/', { waitUntil: 'load' })
    await profile.page.getByTestId('sign-in-required').waitFor()
    assert.equal(await profile.page.locator('[data-testid="tile"]').count(), 0)
  })
})

describe('the server as it is', () => {
  test('with its WebSocket port taken, the top bar, Settings and the pairing dialog say so', async () => {
    const blocker = createServer()
    const wsPort = await new Promise((resolve) => blocker.listen(0, '0.0.0.0', () => resolve(blocker.address().port)))
    suite.cleanups.push(() => new Promise((resolve) => blocker.close(resolve)))
    const { p } = await signedIn({ wsPort })

    const endpoint = p.getByTestId('endpoint')
    await p.getByTestId('server-problem').waitFor()
    assert.match(await endpoint.innerText(), new RegExp(`:${wsPort}$`), 'the configured port')
    assert.match(await p.getByTestId('server-problem').innerText(), /Address already in use/)
    assert.equal(await p.getByTestId('server-problem').evaluate((el) => el.scrollWidth > el.clientWidth), false,
      'the reason is not cut at this width')
    assert.equal(await p.getByTestId('status-dot').getAttribute('data-online'), 'false')
    assert.equal(await p.getByTestId('server-state').getAttribute('data-bind-error'), 'true')
    assert.ok(await p.getByTestId('qr-button').isDisabled())

    await p.click('[data-testid="settings-button"]')
    const badge = p.getByTestId('network-badge')
    await badge.waitFor()
    assert.equal(await badge.innerText(), 'Not listening')
    const status = p.getByTestId('network-status')
    assert.match(await status.innerText(), /not listening for pads: .*Address already in use/)
    assert.equal(await status.getAttribute('data-tone'), 'error')
    assert.ok(await p.getByTestId('save-restart').isDisabled(), 'nothing to apply')
    assert.equal(await p.getByTestId('current-port').inputValue(), String(wsPort))

    // The checklist's "Show QR code" opens the pairing dialog: the error, no spinner.
    await p.getByTestId('check-phone').getByRole('button').click()
    const reason = p.getByTestId('qr-bind-error')
    await reason.waitFor()
    assert.match(await reason.innerText(), /Address already in use/)
    assert.equal(await p.getByTestId('qr-starting').count(), 0)
  })
})

describe('board targets', () => {
  const withSwitch = (target) => layoutJson([
    board('board_1', 'Mine', [button('sw', 'Go', 0, { actionType: 'board', boardId: target }), button('b1', 'One', 3)]),
    board('board_2', 'Other', [button('o1', 'Other one', 0)]),
  ])

  test('deleting a board names the switches that point at it and leaves them without a target', async () => {
    const { p } = await signedIn({ files: { 'layout.json': withSwitch('board_2') } })
    const asked = []
    p.on('dialog', async (dialog) => {
      asked.push(dialog.message())
      await dialog.accept()
    })
    const other = p.locator('[data-board-id="board_2"]')
    await other.hover()
    await other.locator('[data-action="remove"]').click()
    await p.waitForFunction(() => document.querySelectorAll('[data-board-id]').length === 1)
    assert.equal(asked.length, 1)
    assert.match(asked[0], /1 switch button on another board points at it/)
    const sw = (await pageLayout(p)).boards[0].pages[0].buttons.find((b) => b.id === 'sw')
    assert.equal(sw.actionType, 'board')
    assert.equal(sw.boardId, undefined, 'no target that names nothing')

    await p.click('[data-testid="tile"][data-button-id="sw"]')
    const target = p.getByTestId('board-target')
    await target.waitFor()
    assert.equal(await target.inputValue(), '', 'the editor asks for a target')
  })

  test('a switch whose board no longer exists shows that in the editor', async () => {
    const { p } = await signedIn({ files: { 'layout.json': withSwitch('board_gone') } })
    await p.click('[data-testid="tile"][data-button-id="sw"]')
    const target = p.getByTestId('board-target')
    await target.waitFor()
    assert.equal(await target.getAttribute('data-dangling'), 'true')
    assert.equal(await target.inputValue(), 'board_gone')
    assert.equal(await target.evaluate((el) => el.selectedOptions[0].textContent.trim()), 'board_gone (no longer exists)')
  })
})

describe('faults a new user met', () => {
  test('a stored button without an id is drawn and gets one', async () => {
    const noId = button('x', 'No id', 6)
    delete noId.id
    const { browser } = await signedIn({ files: { 'layout.json': layoutJson([board('board_1', 'Mine', [button('b0', 'Zero', 0), noId])]) } })
    await browser.page.waitForFunction(() => document.querySelectorAll('[data-testid="tile"]').length === 2)
    const ids = await tileIds(browser.page)
    assert.equal(ids.length, 2)
    assert.ok(ids.every((id) => typeof id === 'string' && id !== ''), JSON.stringify(ids))
    assert.deepEqual(browser.log.pageErrors, [])
  })

  test('the browser\'s own keys with Ctrl, Shift or not, are cancelled; the dashboard still sees them', async () => {
    const { p } = await signedIn()
    await p.evaluate(() => {
      window.__seenKeys = []
      window.addEventListener('keydown', (e) => window.__seenKeys.push(`${e.key}:${e.defaultPrevented}`))
    })
    const combos = ['R', 'P', 'S', 'F', 'U', 'G', 'O', 'J'].flatMap((k) => [`Control+${k.toLowerCase()}`, `Control+Shift+${k}`])
    for (const combo of combos) await p.keyboard.press(combo)
    await p.keyboard.press('Control+Shift+V')
    const seen = await p.evaluate(() => window.__seenKeys)
    const expected = [...combos.map((c) => `${c.at(-1)}:true`), 'V:false']
    assert.deepEqual(seen.filter((k) => !/^(Control|Shift):/.test(k)), expected)
  })

  test('the devices list shows a pad\'s address whole', async () => {
    const { s, p } = await signedIn()
    const pad = await s.connect({ greeting: true })
    suite.cleanups.push(() => pad.close())
    pad.sendMessage('client_info', { name: 'A phone with a rather long name', platform: 'android', protocol: 5 })
    await p.click('[data-testid="devices-badge"]')
    const ip = p.getByTestId('device-ip')
    await ip.waitFor()
    assert.equal(await ip.innerText(), '127.0.0.1')
    const cut = await ip.evaluate((el) => el.scrollWidth > el.clientWidth)
    assert.equal(cut, false, 'the address is not cut')
    assert.match(await p.getByTestId('device-since').innerText(), /since \d\d:\d\d/)
  })
})
