// The updater of the real program against a loopback HTTPS server with the
// test's own certificate authority and throwaway minisign keys: a newer
// signed version installs and the program restarts as it; every failed check
// installs nothing, and the plain version manifest and the download page
// remain.
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { chmodSync, copyFileSync, existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { BIN, makeHome, serverJson, startCompanionAt, eventually, freePort } from './lib/companion.mjs'
import { makeCertificates, makeSigningKey, startUpdateServer } from './lib/update_server.mjs'

const SIM_BUT_PROCESSES = 'input,volume,capture,media,sound,clipboard,power,autostart,sysinfo'
const CURRENT = '26.11.2622'

let work
let certs
let server
let key
let otherKey

before(async () => {
  work = makeHome()
  certs = makeCertificates(join(work.root, 'tls'))
  server = await startUpdateServer(certs)
  key = makeSigningKey(work.root, 'release')
  otherKey = makeSigningKey(work.root, 'other')
})

after(async () => {
  await server?.close()
  work?.cleanup()
})

// The new version's files: an executable that notes how it was started and
// then runs the real program, and a module beside it.
const NEW_PROGRAM = '#!/bin/sh\nprintf "%s\\n" "$@" > "$VELMORA_TEST_MARKER"\nexec "$VELMORA_TEST_REAL_BIN" "$@"\n'
const NEW_MODULE = 'module of the new version\n'

function makeArchive(dir) {
  const staging = join(dir, 'staging')
  mkdirSync(staging, { recursive: true })
  writeFileSync(join(staging, 'velmora-companion'), NEW_PROGRAM, { mode: 0o755 })
  writeFileSync(join(staging, 'velmora-module.so'), NEW_MODULE)
  const archive = join(dir, 'update.tar.gz')
  execFileSync('tar', ['-C', staging, '-czf', archive, 'velmora-companion', 'velmora-module.so'])
  return readFileSync(archive)
}

// Publishes a manifest for `version` whose archive is `served` (signed as
// `signedArchive` by `archiveKey`), the manifest signed by `manifestKey`.
function publish(name, { version = '26.11.2623', served, signedArchive = served, archiveKey = key, manifestKey = key }) {
  const base = `/${name}`
  const archiveSig = archiveKey.sign(signedArchive, `${name}-archive`)
  const manifest = JSON.stringify({
    version,
    notes: 'Faster pairing',
    pub_date: '2026-12-01T00:00:00Z',
    platforms: { 'linux-x86_64': { url: `${server.origin}${base}/velmora.tar.gz`, signature: Buffer.from(archiveSig).toString('base64') } },
  })
  server.routes.set(`${base}/velmora.tar.gz`, served)
  server.routes.set(`${base}/downloads/update.json`, manifest)
  server.routes.set(`${base}/downloads/update.json.minisig`, manifestKey.sign(Buffer.from(manifest), `${name}-manifest`))
  return `${server.origin}${base}/downloads/update.json`
}

// A program installed in a folder of its own, started from there.
async function withInstalledCompanion(endpoint, fn) {
  const dirs = makeHome({ files: { 'server.json': serverJson(await freePort()) } })
  const install = join(dirs.root, 'install')
  const real = join(dirs.root, 'real')
  mkdirSync(install)
  mkdirSync(real)
  const program = join(install, 'velmora-companion')
  copyFileSync(BIN, program)
  chmodSync(program, 0o755)
  copyFileSync(BIN, join(real, 'velmora-companion'))
  chmodSync(join(real, 'velmora-companion'), 0o755)
  writeFileSync(join(install, 'velmora-module.so'), 'module of this version\n')
  const tools = join(dirs.root, 'tools')
  mkdirSync(tools)
  writeFileSync(join(tools, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$@" >> ${join(tools, 'xdg-open.log')}\n`, { mode: 0o755 })
  server.routes.set('/latest.json', JSON.stringify({ version: 'v26.11.2623' }))
  const marker = join(dirs.root, 'started-as')
  const env = {
    VELMORA_SIM: SIM_BUT_PROCESSES,
    PATH: tools,
    VELMORA_TEST_UPDATER_PUBKEY: key.pubkeyBase64,
    VELMORA_TEST_UPDATER_ENDPOINT: endpoint,
    VELMORA_TEST_UPDATER_LATEST: `${server.origin}/latest.json`,
    VELMORA_TEST_UPDATER_PAGE: 'https://127.0.0.1:9/download',
    VELMORA_TEST_UPDATER_CA: certs.ca,
    VELMORA_TEST_MARKER: marker,
    VELMORA_TEST_REAL_BIN: join(real, 'velmora-companion'),
  }
  const c = await startCompanionAt(program, dirs, { env, args: ['--hidden'] })
  try {
    await fn({ c, dirs, install, program, marker, tools })
  } finally {
    await c.stop()
    dirs.cleanup()
  }
}

function installedFiles(install) {
  return Object.fromEntries(readdirSync(install).sort().map((name) => [name, readFileSync(join(install, name))]))
}

const svc = async (c, name, args) => (await c.svc(`updater.${name}`, args)).body

describe('updates', () => {
  test('a newer signed version downloads with progress, installs and the program restarts as it', async () => {
    const endpoint = publish('good', { served: makeArchive(join(work.root, 'good')) })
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
    { name: 'an archive signature that does not match', setup: () => publish('badsig', { served: makeArchive(join(work.root, 'badsig')), signedArchive: Buffer.from('something else') }), at: 'install', error: /^archive: the signature does not match$/ },
    { name: 'a manifest signed with another key', setup: () => publish('otherkey', { served: makeArchive(join(work.root, 'otherkey')), manifestKey: otherKey }), at: 'check', error: /^manifest: the signature was made with another key$/ },
    { name: 'an archive signed with another key', setup: () => publish('otherarchive', { served: makeArchive(join(work.root, 'otherarchive')), archiveKey: otherKey }), at: 'install', error: /^archive: the signature was made with another key$/ },
    { name: 'a truncated archive', setup: () => { const a = makeArchive(join(work.root, 'trunc')); return publish('trunc', { served: a.subarray(0, a.length - 40), signedArchive: a }) }, at: 'install', error: /^archive: the signature does not match$/ },
    { name: 'an older version', setup: () => publish('older', { version: '26.11.2621', served: makeArchive(join(work.root, 'older')) }), at: 'none' },
    { name: 'an endpoint out of reach', setup: async () => `https://127.0.0.1:${await freePort()}/downloads/update.json`, at: 'check', error: /Could not connect|Connection refused|Couldn't connect/ },
  ]

  for (const r of refusals) {
    test(`${r.name} installs nothing and leaves the fallback`, async () => {
      const endpoint = await r.setup()
      await withInstalledCompanion(endpoint, async ({ c, install, tools }) => {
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
        const log = join(tools, 'xdg-open.log')
        await eventually(() => existsSync(log) && readFileSync(log, 'utf8').endsWith('\n'), { what: 'the page opened' })
        assert.equal(readFileSync(log, 'utf8'), 'https://127.0.0.1:9/download\n')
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
