// The update flow in the dashboard against the real updater, a loopback HTTPS
// server with the test's own certificate authority and throwaway minisign
// keys: a newer signed version installs with its progress bar and the program
// restarts as it; a manifest signed with another key ends in the manual offer
// with its reason, whose button opens the download page.
//
// Run: VELMORA_BIN=<build>/velmora-companion node --test update.test.mjs
import { after, afterEach, before, test } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { BIN, eventually } from '../e2e/lib/companion.mjs'
import {
  DOWNLOAD_PAGE, NEW_PROGRAM, makeSigningKey, makeUpdateArchive, publishUpdate,
  startInstalledCompanion, startUpdateWorld,
} from '../e2e/lib/update_server.mjs'
import { launchBrowser, openPage } from './lib/browser.mjs'

const SIM_BUT_PROCESSES = 'input,volume,capture,media,sound,clipboard,power,autostart,sysinfo'

let world
let work
let certs
let server
let key
let chromium
let browser
let session

before(async () => {
  world = await startUpdateWorld()
  ;({ work, certs, server, key } = world)
  chromium = await launchBrowser()
})

after(async () => {
  await chromium?.close()
  await world?.close()
})

afterEach(async () => {
  try {
    if (browser) assert.deepEqual(browser.log.pageErrors, [], 'page errors')
  } finally {
    await browser?.close()
    await session?.stop()
    browser = undefined
    session = undefined
  }
})

const testid = (id) => `[data-testid="${id}"]`

async function openUpdates(endpoint) {
  session = await startInstalledCompanion({ bin: BIN, endpoint, server, certs, key, simulate: SIM_BUT_PROCESSES })
  browser = await openPage(chromium)
  const { page } = browser
  await page.goto(session.c.url, { waitUntil: 'load' })
  await page.waitForFunction(() => window.__vlRecord?.calls.some((c) => c.name === 'get_input_permission_diagnostics'))
  await page.click(testid('settings-button'))
  await page.click('[data-nav="updates"]')
  await page.click(testid('update-check'))
  return page
}

test('a newer signed version: offered, downloaded with progress, installed, and the program restarts as it', async () => {
  const endpoint = publishUpdate(server, 'good', { key, served: makeUpdateArchive(join(work.root, 'good')) })
  const page = await openUpdates(endpoint)
  await page.waitForSelector(testid('update-offer'))
  assert.equal(await page.textContent(testid('update-status')), 'Version 26.11.2623 is ready to install')
  assert.equal(await page.textContent(testid('update-install')), 'Update now')
  await page.click(testid('update-install'))

  // The new executable is in place and the program was started again as it, with its arguments.
  await eventually(() => existsSync(session.marker) && readFileSync(session.marker, 'utf8').endsWith('\n'), { timeoutMs: 15000, what: 'the new version started' })
  assert.equal(readFileSync(session.marker, 'utf8'), '--hidden\n')
  assert.equal(readFileSync(join(session.install, 'velmora-companion'), 'utf8'), NEW_PROGRAM)
  const calls = (await browser.calls()).map((c) => c.name)
  const install = calls.indexOf('updater.downloadAndInstall')
  assert.ok(install >= 0 && calls.indexOf('process.relaunch') > install, 'the restart follows the install')
  assert.ok(calls.includes('vl://updater-progress'), 'the page listened for the progress of the download')
})

test('a manifest signed with another key: the manual offer with its reason, and the download page', async () => {
  const other = makeSigningKey(work.root, 'other')
  const endpoint = publishUpdate(server, 'otherkey', { key, manifestKey: other, served: makeUpdateArchive(join(work.root, 'otherkey')) })
  const page = await openUpdates(endpoint)
  await page.waitForSelector(testid('update-offer'))
  assert.match(await page.textContent(testid('update-status')),
    /^Version 26\.11\.2623 is available, but it cannot be installed automatically \(.*manifest: the signature was made with another key\)/)
  assert.equal(await page.textContent(testid('update-install')), 'Open the download page')
  await page.click(testid('update-install'))
  await eventually(() => existsSync(session.openedLog) && readFileSync(session.openedLog, 'utf8').endsWith('\n'), { what: 'the page opened' })
  assert.equal(readFileSync(session.openedLog, 'utf8'), `${DOWNLOAD_PAGE}\n`)
  assert.equal(readFileSync(join(session.install, 'velmora-module.so'), 'utf8'), 'module of this version\n')
})
