// The first screen's icons in headless Chromium against the real companion:
// a stored board whose buttons use an icon of every set (one of them an
// alias, whose parent lies elsewhere in its set) draws each with the set's
// own shape, from the companion alone, while the entry script carries none
// of the sets and only the chunks holding those icons are fetched; the icon
// picker fetches the list of a set's names when it is opened, not before.
// Each test has a companion of its own (fixed dashboard ports: run inside a
// network namespace).
//
// Run: VELMORA_BIN=<build>/velmora-companion node --test --test-concurrency=1 first_screen.test.mjs
import { describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { dirname, join } from 'node:path'
import { fileURLToPath } from 'node:url'
import { companionSession } from '../e2e/lib/companion.mjs'
import { browserPerFile, cspConsoleLines, openPage, signIn } from './lib/browser.mjs'

const here = dirname(fileURLToPath(import.meta.url))
const requireFromUi = createRequire(join(here, '../../ui/package.json'))
const SETS = ['mdi', 'lucide', 'material-symbols', 'simple-icons']
const CHUNK = new RegExp(`/assets/(${SETS.join('|')})-(\\d+|names)-[\\w-]+\\.js$`)

// Icons the dashboard's own screens never name, so that each comes from its set's chunks.
const STORED = ['mdi:rocket-launch', 'mdi:3d-rotation', 'lucide:sailboat', 'material-symbols:rocket', 'simple-icons:spotify']

// The set's own SVG body for an id, through an alias to its parent.
function bodyOf(id) {
  const [prefix, name] = id.split(':')
  const set = JSON.parse(readFileSync(requireFromUi.resolve(`@iconify-json/${prefix}/icons.json`), 'utf8'))
  return set.icons[set.aliases?.[name]?.parent ?? name].body
}

function storedBoard() {
  const buttons = STORED.map((icon, i) => ({
    id: `b${i}`, label: icon, icon, x: i * 3, y: 0, w: 3, h: 3,
    backgroundColor: '#334155', actionType: 'shortcut', shortcutValue: 'Ctrl+C',
  }))
  return JSON.stringify({
    activeBoardId: 'board_1',
    boards: [{ id: 'board_1', name: 'Mine', gridUnit: 3, rows: 9, cols: 15, pages: [{ id: 'page_1', name: 'One', buttons }] }],
  })
}

const suite = browserPerFile()

// A signed-in page on a companion whose layout.json holds the stored board,
// with every request the page makes.
async function firstScreen() {
  const s = await companionSession({ files: { 'layout.json': storedBoard() } })
  suite.cleanups.push(() => s.stop())
  const browser = await openPage(suite.chromium)
  suite.cleanups.push(() => browser.close())
  const requests = []
  browser.page.on('request', (r) => requests.push(r.url()))
  await signIn(browser, s.c)
  // The icon chunks fetched so far: "<set>-<n>", or "<set>-names" for a list of names.
  const chunks = () => requests.map((u) => CHUNK.exec(u)).filter(Boolean).map((m) => `${m[1]}-${m[2]}`)
  return { s, browser, requests, chunks }
}

// The tile's drawn icon and the set's body, both as the page's SVG parser writes them.
function drawnAndExpected(page, buttonId, body) {
  return page.evaluate(([id, expected]) => {
    const svg = document.querySelector(`[data-testid="tile"][data-button-id="${id}"] svg[data-testid="tile-icon"]`)
    const parsed = document.createElementNS('http://www.w3.org/2000/svg', 'svg')
    parsed.innerHTML = expected
    return { drawn: svg?.classList.contains('iconify') ? svg.innerHTML : null, expected: parsed.innerHTML }
  }, [buttonId, body])
}

describe('the first screen', () => {
  test('draws a stored button\'s icon from every set, fetching only the chunks that hold them', async () => {
    const { s, browser, requests, chunks } = await firstScreen()
    const { page } = browser
    for (const [i, id] of STORED.entries()) {
      await page.waitForSelector(`[data-button-id="b${i}"] svg.iconify[data-testid="tile-icon"]`)
      const { drawn, expected } = await drawnAndExpected(page, `b${i}`, bodyOf(id))
      assert.equal(drawn, expected, `${id} drawn with its set's shape`)
    }

    assert.deepEqual(requests.filter((u) => !u.startsWith(s.c.origin + '/')), [], 'nothing from elsewhere')
    const fetched = chunks()
    assert.equal(fetched.filter((c) => c.endsWith('-names')).length, 0, `no list of names: ${fetched}`)
    const countOf = (set) => new Set(fetched.filter((c) => new RegExp(`^${set}-\\d+$`).test(c))).size
    // mdi: the rocket's chunk, the alias's and its parent's (some may coincide).
    assert.ok(countOf('mdi') >= 1 && countOf('mdi') <= 3, `mdi chunks: ${fetched}`)
    for (const set of ['lucide', 'material-symbols', 'simple-icons']) assert.equal(countOf(set), 1, `${set} chunks: ${fetched}`)

    const entry = await page.evaluate(async () => {
      const src = document.querySelector('script[type="module"][src]').getAttribute('src')
      return { src, text: await (await fetch(src)).text() }
    })
    assert.ok(entry.text.length < 1024 * 1024, `entry script ${entry.src}: ${entry.text.length} bytes`)
    for (const id of STORED) {
      const path = /\bd="([^"]{24,})"/.exec(bodyOf(id))[1]
      assert.equal(entry.text.includes(path), false, `${id} is not in the entry script`)
    }
    assert.deepEqual(cspConsoleLines(browser.log), [])
    assert.deepEqual(browser.log.pageErrors, [])
  })

  test('the icon picker fetches a set\'s names once it is opened', async () => {
    const { browser, chunks } = await firstScreen()
    const { page } = browser
    await page.waitForSelector('[data-button-id="b0"] svg.iconify[data-testid="tile-icon"]')
    assert.deepEqual(chunks().filter((c) => c.endsWith('-names')), [])

    await page.click('[data-testid="tile"][data-button-id="b2"]')
    await page.click('[data-testid="editor-tab-style"]')
    await page.fill('[data-testid="icon-search"]', 'sailboat')
    await page.waitForFunction(() => /^\d+ icons? found in mdi$/.test(document.querySelector('[data-testid="icon-searching"]')?.innerText ?? ''))
    assert.deepEqual(chunks().filter((c) => c.endsWith('-names')), ['mdi-names'])
    // The lucide tab lists its whole set: a match outside its curated list, drawn.
    await page.click('[data-testid="icon-tab-lucide"]')
    await page.waitForSelector('[data-icon="lucide:sailboat"] svg.iconify')
    assert.deepEqual(chunks().filter((c) => c.endsWith('-names')), ['mdi-names', 'lucide-names'])
    assert.deepEqual(browser.log.pageErrors, [])
  })
})
