// Runs test files that expect a companion already running (they read its
// address from the environment) against one started here for them.
//
//   VELMORA_BIN=<build>/velmora-companion node with-companion.mjs <test files…>
//
// Sets VELMORA_DASHBOARD_URL, VELMORA_DASHBOARD_TOKEN, VELMORA_LAYOUT_FILE and
// VELMORA_PAD_URL, runs `node --test` on the files and exits with its code.
import { spawn } from 'node:child_process'
import { join } from 'node:path'
import { makeHome, startCompanion, freePort, eventually } from '../e2e/lib/companion.mjs'

const files = process.argv.slice(2)
const wsPort = await freePort()
const dirs = makeHome({ files: { 'server.json': JSON.stringify({ wsPort, webEnabled: false, webPort: 8090 }) } })
const companion = await startCompanion(dirs)
let code = 1
try {
  await eventually(async () => (await companion.ipc('get_server_info')).body.ok?.wsReady)
  const env = {
    ...process.env,
    VELMORA_DASHBOARD_URL: companion.origin,
    VELMORA_DASHBOARD_TOKEN: companion.token,
    VELMORA_LAYOUT_FILE: join(dirs.appConfig, 'layout.json'),
    VELMORA_PAD_URL: `ws://127.0.0.1:${wsPort}`,
  }
  const child = spawn(process.execPath, ['--test', '--test-concurrency=1', ...files], { env, stdio: 'inherit' })
  code = await new Promise((resolve) => child.on('exit', (c, signal) => resolve(signal ? 1 : c)))
} finally {
  await companion.stop()
  dirs.cleanup()
}
process.exit(code)
