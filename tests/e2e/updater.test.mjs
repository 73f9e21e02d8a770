// The updater of the real program against a loopback HTTPS server with the
// test's own certificate authority and throwaway minisign keys: a newer
// signed version installs and the program restarts as it; every failed check
// installs nothing, and the plain version manifest and the download page
// remain.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, readFileSync, readdirSync } from 'node:fs'
import { join } from 'node:path'
import { BIN, eventually, freePort } from './lib/companion.mjs'
import {
  DOWNLOAD_PAGE, NEW_MODULE, NEW_PROGRAM, makeSigningKey, makeUpdateArchive, publishUpdate,
  startInstalledCompanion, startUpdateWorld,
} from './lib/update_server.mjs'

const SIM_BUT_PROCESSES = 'input,volume,capture,media,sound,clipboard,power,autostart,sysinfo'
const CURRENT = '26.11.2622'

let world
let work
let certs
let server
let key
let otherKey

before(async () => {
  world = await startUpdateWorld()
  ;({ work, certs, server, key } = world)
  otherKey = makeSigningKey(work.root, 'other')
})

after(async () => world?.close())

async function withInstalledCompanion(endpoint, fn) {
  const session = await startInstalledCompanion({ bin: BIN, endpoint, server, certs, key, simulate: SIM_BUT_PROCESSES })
  try {
    await fn(session)
  } finally {
    await session.stop()
  }
}

const publish = (name, options) => publishUpdate(server, name, { key, ...options })

function installedFiles(install) {
  return Object.fromEntries(readdirSync(install).sort().map((name) => [name, readFileSync(join(install, name))]))
}

const svc = async (c, name, args) => (await c.svc(`updater.${name}`, args)).body

describe('updates', () => {
  test('a newer signed version downloads with progress, installs and the program restarts as it', async () => {
    const endpoint = publish('good', { served: makeUpdateArchive(join(work.root, 'good')) })
    await withInstalledCompanion(endpoint, async ({ c, install, marker }) => {
      const events = await c.listen()
      const offer = await svc(c, 'check')
      assert.deepEqual(offer, { ok: { rid: 1, currentVersion: CURRENT, version: '26.11.2623', date: '2026-12-01T00:00:00Z', body: 'Faster pairing' } })
      assert.deepEqual(await svc(c, 'downloadAndInstall', { rid: 1 }), { ok: null })
      const progress = events.events.filter((e) => e.event === 'vl://updater-progress').map((e) => e.payload)
      const size = readFileSync(join(work.root, 'good', 'update.tar.gz')).length
      assert.deepEqual(progress[0], { event: 'Started', data: { contentLength: size } })
      assert.equal(progress.filter((p) => p.event === 'Progress').reduce((n, p) => n + p.data.chunkLength, 0), size)
      assert.deepEqual(progress.at(-1), { event: 'Finished' })
      events.close()

      assert.equal(readFileSync(join(install, 'velmora-companion'), 'utf8'), NEW_PROGRAM)
      assert.equal(readFileSync(join(install, 'velmora-module.so'), 'utf8'), NEW_MODULE)
      assert.deepEqual(readdirSync(install).sort(), ['velmora-companion', 'velmora-module.so'])

      // Restarted in place: the new executable runs, with the same arguments.
      assert.deepEqual((await c.svc('process.relaunch')).body, { ok: null })
      await eventually(() => existsSync(marker) && readFileSync(marker, 'utf8').endsWith('\n'), { timeoutMs: 10000, what: 'the new version started' })
      assert.equal(readFileSync(marker, 'utf8'), '--hidden\n')
      await eventually(async () => {
        try {
          return (await c.svc('app.version')).body?.ok === CURRENT
        } catch {
          return false
        }
      }, { timeoutMs: 15000 })
    })
  })

  const refusals = [
    { name: 'an archive signature that does not match', setup: () => publish('badsig', { served: makeUpdateArchive(join(work.root, 'badsig')), signedArchive: Buffer.from('something else') }), at: 'install', error: /^archive: the signature does not match$/ },
    { name: 'a manifest signed with another key', setup: () => publish('otherkey', { served: makeUpdateArchive(join(work.root, 'otherkey')), manifestKey: otherKey }), at: 'check', error: /^manifest: the signature was made with another key$/ },
    { name: 'an archive signed with another key', setup: () => publish('otherarchive', { served: makeUpdateArchive(join(work.root, 'otherarchive')), archiveKey: otherKey }), at: 'install', error: /^archive: the signature was made with another key$/ },
    { name: 'a truncated archive', setup: () => { const a = makeUpdateArchive(join(work.root, 'trunc')); return publish('trunc', { served: a.subarray(0, a.length - 40), signedArchive: a }) }, at: 'install', error: /^archive: the signature does not match$/ },
    { name: 'an older version', setup: () => publish('older', { version: '26.11.2621', served: makeUpdateArchive(join(work.root, 'older')) }), at: 'none' },
    { name: 'an endpoint out of reach', setup: async () => `https://127.0.0.1:${await freePort()}/downloads/update.json`, at: 'check', error: /Could not connect|Connection refused|Couldn't connect/ },
  ]

  for (const r of refusals) {
    test(`${r.name} installs nothing and leaves the fallback`, async () => {
      const endpoint = await r.setup()
      await withInstalledCompanion(endpoint, async ({ c, install, openedLog }) => {
        const before = installedFiles(install)
        const check = await svc(c, 'check')
        if (r.at === 'check') assert.match(check.err, r.error)
        else if (r.at === 'none') assert.deepEqual(check, { ok: null })
        else {
          assert.equal(check.ok.version, '26.11.2623')
          const answer = await svc(c, 'downloadAndInstall', { rid: check.ok.rid })
          assert.match(answer.err, r.error)
        }
        assert.deepEqual(installedFiles(install), before)

        // What the dashboard falls back to: the plain version manifest and the built-in page.
        assert.deepEqual(await svc(c, 'latestVersion'), { ok: { version: 'v26.11.2623' } })
        assert.deepEqual(await svc(c, 'openDownloadPage'), { ok: null })
        await eventually(() => existsSync(openedLog) && readFileSync(openedLog, 'utf8').endsWith('\n'), { what: 'the page opened' })
        assert.equal(readFileSync(openedLog, 'utf8'), `${DOWNLOAD_PAGE}\n`)
      })
    })
  }

  test('an update address outside loopback is not taken from the environment', async () => {
    await withInstalledCompanion('https://updates.example.com/downloads/update.json', async ({ c }) => {
      const check = await svc(c, 'check')
      assert.match(check.err, /VELMORA_TEST_UPDATER_ENDPOINT must be a loopback address/)
    })
  })
})
