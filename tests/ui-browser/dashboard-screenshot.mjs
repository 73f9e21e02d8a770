// Opens the dashboard in headless Chromium, signs in and saves a 1280 × 768
// screenshot once the board's tiles are on screen.
//
//   VELMORA_DASHBOARD_URL    the dashboard's origin, e.g. http://127.0.0.1:18089 (required)
//   VELMORA_DASHBOARD_TOKEN  the sign-in secret; without it the page is opened as it is
//   VELMORA_SCREENSHOT       where to write the PNG (default: the temporary folder)
//   VELMORA_CHROMIUM         the browser (default /usr/bin/chromium)
//
// Uses playwright-core from the dashboard project (ui/node_modules).
import { mkdtempSync, rmSync } from 'node:fs'
import { createRequire } from 'node:module'
import { tmpdir } from 'node:os'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { CHROMIUM_FLAGS } from './lib/browser.mjs'

const here = dirname(fileURLToPath(import.meta.url))
const require = createRequire(join(here, '../../ui/package.json'))
const { chromium } = require('playwright-core')

function settings() {
  const base = process.env.VELMORA_DASHBOARD_URL
  if (!base) throw new Error('VELMORA_DASHBOARD_URL is not set')
  const origin = base.replace(/\/+$/, '')
  const token = process.env.VELMORA_DASHBOARD_TOKEN
  return {
    start: token ? `${origin}/__vl/login?token=${encodeURIComponent(token)}` : `${origin}/`,
    output: process.env.VELMORA_SCREENSHOT || join(tmpdir(), 'velmora-dashboard.png'),
    browser: process.env.VELMORA_CHROMIUM || '/usr/bin/chromium',
  }
}

async function main() {
  const { start, output, browser } = settings()
  const profile = mkdtempSync(join(tmpdir(), 'velmora-chromium-'))
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: browser,
    headless: true,
    args: CHROMIUM_FLAGS,
    viewport: { width: 1280, height: 768 },
  })
  try {
    const page = context.pages()[0] ?? (await context.newPage())
    page.on('console', (m) => console.log(`[page ${m.type()}] ${m.text()}`))
    page.on('pageerror', (e) => console.log(`[page error] ${e.message}`))
    await page.goto(start, { waitUntil: 'load' })
    await page.waitForSelector('[data-testid="tile"]', { timeout: 20000 })
    await page.evaluate(() => document.fonts.ready)
    await page.screenshot({ path: output })
    console.log(`screenshot: ${output}`)
  } finally {
    await context.close()
    rmSync(profile, { recursive: true, force: true })
  }
}

main().catch((error) => {
  console.error(error)
  process.exit(1)
})
