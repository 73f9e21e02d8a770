// What the updater meets outside: throwaway minisign keys (the real minisign
// tool), a certificate authority and a server certificate for 127.0.0.1
// (openssl), and an HTTPS server on loopback that serves whatever a test puts
// into its table.
import { execFileSync } from 'node:child_process'
import { chmodSync, copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:https'
import { join } from 'node:path'

function run(command, args, options = {}) {
  return execFileSync(command, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options })
}

// A key pair in `dir`/<name>.pub and .sec, with no password.
export function makeSigningKey(dir, name) {
  const pub = join(dir, `${name}.pub`)
  const sec = join(dir, `${name}.sec`)
  run('minisign', ['-G', '-f', '-W', '-p', pub, '-s', sec])
  return {
    sec,
    // As the program holds its key: the public-key file in Base64.
    pubkeyBase64: readFileSync(pub).toString('base64'),
    // The signature file's text for `bytes`.
    sign(bytes, label) {
      const file = join(dir, `${label}`)
      writeFileSync(file, bytes)
      run('minisign', ['-S', '-s', sec, '-m', file, '-x', `${file}.minisig`, '-t', `file:${label}`])
      return readFileSync(`${file}.minisig`, 'utf8')
    },
  }
}

// A certificate authority and a certificate for 127.0.0.1 signed by it.
export function makeCertificates(dir) {
  mkdirSync(dir, { recursive: true })
  const p = (name) => join(dir, name)
  run('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-keyout', p('ca.key'), '-out', p('ca.pem'), '-days', '2', '-subj', '/CN=Velmora test CA'])
  run('openssl', ['req', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes',
    '-keyout', p('server.key'), '-out', p('server.csr'), '-subj', '/CN=127.0.0.1'])
  writeFileSync(p('ext.cnf'), 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n')
  run('openssl', ['x509', '-req', '-in', p('server.csr'), '-CA', p('ca.pem'), '-CAkey', p('ca.key'),
    '-CAcreateserial', '-out', p('server.pem'), '-days', '2', '-extfile', p('ext.cnf')])
  return { ca: p('ca.pem'), key: readFileSync(p('server.key')), cert: readFileSync(p('server.pem')) }
}

// Serves `routes[path]` (a Buffer or text) with 200, anything else with 404.
export async function startUpdateServer({ key, cert }) {
  const routes = new Map()
  const server = createServer({ key, cert }, (req, res) => {
    const body = routes.get(new URL(req.url, 'https://127.0.0.1').pathname)
    if (body === undefined) {
      res.writeHead(404).end('not here')
      return
    }
    res.writeHead(200, { 'Content-Type': 'application/octet-stream', 'Content-Length': Buffer.byteLength(body) })
    res.end(body)
  })
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  const origin = `https://127.0.0.1:${server.address().port}`
  return { routes, origin, close: () => new Promise((resolve) => server.close(resolve)) }
}

// The new version's files: an executable that notes how it was started and
// then runs the real program, and a module beside it.
export const NEW_PROGRAM = '#!/bin/sh\nprintf "%s\\n" "$@" > "$VELMORA_TEST_MARKER"\nexec "$VELMORA_TEST_REAL_BIN" "$@"\n'
export const NEW_MODULE = 'module of the new version\n'
export const NEWER_VERSION = '26.11.2623'

// The new version's archive (a gzip-compressed tar made by tar), written into `dir`.
export function makeUpdateArchive(dir) {
  const staging = join(dir, 'staging')
  mkdirSync(staging, { recursive: true })
  writeFileSync(join(staging, 'velmora-companion'), NEW_PROGRAM, { mode: 0o755 })
  writeFileSync(join(staging, 'velmora-module.so'), NEW_MODULE)
  const archive = join(dir, 'update.tar.gz')
  run('tar', ['-C', staging, '-czf', archive, 'velmora-companion', 'velmora-module.so'])
  return readFileSync(archive)
}

// Publishes under /<name> a manifest for `version` whose archive is `served`
// (signed as `signedArchive` by `archiveKey`), the manifest signed by
// `manifestKey`; returns the manifest's address.
export function publishUpdate(server, name, { key, version = NEWER_VERSION, served, signedArchive = served, archiveKey = key, manifestKey = key }) {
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

// A copy of the program installed in a folder of its own (with a module
// beside it) and started from there with the updater pointed at the test's
// servers; xdg-open is a recorder. `marker` names who the restarted program is.
export async function startInstalledCompanion({ bin, endpoint, server, certs, key, simulate }) {
  const { companionSession } = await import('./companion.mjs')
  const setup = (dirs) => {
    const install = join(dirs.root, 'install')
    const real = join(dirs.root, 'real')
    const tools = join(dirs.root, 'tools')
    for (const d of [install, real, tools]) mkdirSync(d)
    for (const folder of [install, real]) {
      copyFileSync(bin, join(folder, 'velmora-companion'))
      chmodSync(join(folder, 'velmora-companion'), 0o755)
    }
    writeFileSync(join(install, 'velmora-module.so'), 'module of this version\n')
    writeFileSync(join(tools, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$@" >> ${join(tools, 'xdg-open.log')}\n`, { mode: 0o755 })
    server.routes.set('/latest.json', JSON.stringify({ version: `v${NEWER_VERSION}` }))
    const marker = join(dirs.root, 'started-as')
    const env = {
      VELMORA_SIM: simulate,
      PATH: tools,
      VELMORA_TEST_UPDATER_PUBKEY: key.pubkeyBase64,
      VELMORA_TEST_UPDATER_ENDPOINT: endpoint,
      VELMORA_TEST_UPDATER_LATEST: `${server.origin}/latest.json`,
      VELMORA_TEST_UPDATER_PAGE: DOWNLOAD_PAGE,
      VELMORA_TEST_UPDATER_CA: certs.ca,
      VELMORA_TEST_MARKER: marker,
      VELMORA_TEST_REAL_BIN: join(real, 'velmora-companion'),
    }
    return { env, program: join(install, 'velmora-companion'), install, marker, openedLog: join(tools, 'xdg-open.log') }
  }
  return companionSession({ args: ['--hidden'], setup })
}

export const DOWNLOAD_PAGE = 'https://127.0.0.1:9/download'

// Everything a test file of the updater needs: a folder, the certificates,
// the server and the release key; `close()` ends it.
export async function startUpdateWorld() {
  const { makeHome } = await import('./companion.mjs')
  const work = makeHome()
  const certs = makeCertificates(join(work.root, 'tls'))
  const server = await startUpdateServer(certs)
  const key = makeSigningKey(work.root, 'release')
  const close = async () => {
    await server.close()
    work.cleanup()
  }
  return { work, certs, server, key, close }
}
