// Runs test files that expect a companion already running (they read its
// address from the environment) against one started here for them.
//
//   VELMORA_BIN=<build>/velmora-companion node with-companion.mjs <test files…>
//
// Sets VELMORA_DASHBOARD_URL, VELMORA_DASHBOARD_TOKEN, VELMORA_LAYOUT_FILE and
// VELMORA_PAD_URL, runs `node --test` on the files and exits with its code.
import { spawn } from 'node:child_process'
import { join } from 'node:path'
import { withCompanion } from '../e2e/lib/companion.mjs'

const files = process.argv.slice(2)
let code = 1
await withCompanion(async ({ c, dirs, wsPort }) => {
  const env = {
    ...process.env,
    VELMORA_DASHBOARD_URL: c.origin,
    VELMORA_DASHBOARD_TOKEN: c.token,
    VELMORA_LAYOUT_FILE: join(dirs.appConfig, 'layout.json'),
    VELMORA_PAD_URL: `ws://127.0.0.1:${wsPort}`,
  }
  const child = spawn(process.execPath, ['--test', '--test-concurrency=1', ...files], { env, stdio: 'inherit' })
  code = await new Promise((resolve) => child.on('exit', (status, signal) => resolve(signal ? 1 : status)))
})
process.exit(code)
