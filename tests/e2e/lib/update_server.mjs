// What the updater meets outside: throwaway minisign keys (the real minisign
// tool), a certificate authority and a server certificate for 127.0.0.1
// (openssl), and an HTTPS server on loopback that serves whatever a test puts
// into its table.
import { execFileSync } from 'node:child_process'
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs'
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
