// The button editor in headless Chromium against the real companion: every
// button kind and action type set up and saved (layout.json and a pad), the
// shortcut recorder, the app picker, the sound dialog, steps, presses from a
// pad, and the Style tab with its uploads. Each test starts a companion of
// its own (real processes, every other port simulated) and a fresh profile.
//
//   VELMORA_BIN       the program (required)
//   VELMORA_CHROMIUM  the browser (default /usr/bin/chromium)
//
// Run inside a private network namespace (the ports are fixed):
//   unshare -n bash -c 'ip link set lo up && node --test tests/ui-browser/button_editor.test.mjs'
import { after, before, describe, test } from 'node:test'
import assert from 'node:assert/strict'
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { companionSession, eventually as poll } from '../e2e/lib/companion.mjs'
import { launchBrowser, pageLayout, recordBridgeCalls, screenshotPath, VIEWPORT } from './lib/browser.mjs'
import { noisePng } from './lib/png.mjs'

const eventually = (fn, what) => poll(fn, { what, timeoutMs: 10000 })
// Key presses of simulated input fail from the first one on, so that a
// shortcut press shows that it ran.
const SIM_BUT_PROCESSES = 'input,volume,capture,media,sound,clipboard,power,autostart,sysinfo'

function desktopEntries(dirs) {
  const folder = join(dirs.root, 'share', 'applications')
  mkdirSync(folder, { recursive: true })
  const entry = (name, exec) => `[Desktop Entry]\nType=Application\nName=${name}\nExec=${exec}\n`
  writeFileSync(join(folder, 'calc.desktop'), entry('Calculator', '/bin/true --calc'))
  writeFileSync(join(folder, 'editor.desktop'), entry('Text Editor', '/bin/cat'))
  writeFileSync(join(folder, 'files.desktop'), entry('Files', '/bin/ls'))
  // A program in a folder whose name has a blank, started with arguments; it
  // writes what it was given to recorder.out.
  const tools = join(dirs.root, 'My Tools')
  mkdirSync(tools, { recursive: true })
  const out = join(dirs.root, 'recorder.out')
  writeFileSync(join(tools, 'record'), `#!/bin/sh\nprintf '%s\\n' "$@" > '${out}.part' && /bin/mv '${out}.part' '${out}'\n`)
  chmodSync(join(tools, 'record'), 0o755)
  writeFileSync(join(folder, 'recorder.desktop'), entry('Recorder', `"${join(tools, 'record')}" --title "two words" 100%% %U`))
  return join(dirs.root, 'share')
}

let browser
before(async () => {
  browser = await launchBrowser()
})
after(async () => {
  await browser?.close()
})

// A companion, a greeted pad and the dashboard signed in with an empty profile.
async function session(fn, { env = {} } = {}) {
  const s = await companionSession({
    listen: true,
    env: { VELMORA_SIM: SIM_BUT_PROCESSES, ...env },
    setup: (dirs) => ({ env: { XDG_DATA_DIRS: desktopEntries(dirs) } }),
  })
  const context = await browser.newContext({ viewport: VIEWPORT, locale: 'en-US' })
  let pad
  try {
    await context.addInitScript(recordBridgeCalls)
    const page = await context.newPage()
    page.on('pageerror', (e) => console.log(`[page error] ${e.message}`))
    const layoutFile = join(s.dirs.appConfig, 'layout.json')
    await page.goto(`${s.c.origin}/__vl/login?token=${encodeURIComponent(s.c.token)}`, { waitUntil: 'load' })
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="tile"]').length === 9)
    const stored = () => JSON.parse(readFileSync(layoutFile, 'utf8'))
    await eventually(() => stored().boards?.[0]?.pages?.[0]?.buttons?.length === 9, 'the default layout in layout.json')
    pad = await s.connect({ greeting: true })
    await fn(editorDriver(page, s, stored, pad))
  } finally {
    await pad?.close()
    await context.close()
    await s.stop()
  }
}

function editorDriver(page, s, stored, pad) {
  const byId = (layout, id) =>
    [...(layout.boards ?? []).flatMap((b) => b.pages), ...(layout.pages ?? [])].flatMap((p) => p.buttons).find((b) => b.id === id)
  const d = {
    page,
    pad,
    s,
    stored,
    click: (testid) => page.click(`[data-testid="${testid}"]`),
    fill: (testid, text) => page.fill(`[data-testid="${testid}"]`, text),
    // Sets a slider or other input by value, as a drag would.
    setValue: (testid, value) =>
      page.$eval(`[data-testid="${testid}"]`, (el, v) => {
        el.value = v
        el.dispatchEvent(new Event('input', { bubbles: true }))
      }, String(value)),
    tile: (id) => page.locator(`[data-testid="tile"][data-button-id="${id}"]`),
    async select(id) {
      await d.tile(id).click()
      await page.waitForSelector(`[data-testid="tile"][data-button-id="${id}"] [data-testid="tile-selected"]`)
    },
    // Adds a button (selected by the editor) and answers its id.
    async add() {
      await d.click('add-button')
      const selected = page.locator('[data-testid="tile"]:has([data-testid="tile-selected"])')
      return selected.getAttribute('data-button-id')
    },
    // The page's working copy of one button.
    async draft(id) {
      const layout = await pageLayout(page)
      return byId(layout, id)
    },
    async save() {
      await d.click('save')
      await page.waitForSelector('[data-testid="unsaved-bar"]', { state: 'detached' })
    },
    // The button as layout.json holds it once the save has arrived.
    storedButton: (id, ready = () => true) =>
      eventually(() => {
        const b = byId(stored(), id)
        return b && ready(b) && b
      }, `button ${id} in layout.json`),
    // The button as the pad was last sent it.
    padButton: (id) =>
      eventually(() => {
        const sync = pad.messages.findLast((m) => m.type === 'sync_layout')
        return sync && byId(sync.payload, id)
      }, `button ${id} at the pad`),
    toast: () => page.locator('[data-testid="toast"]').last().innerText(),
    calls: () => page.evaluate(() => window.__vlRecord.calls),
  }
  return d
}

// Partial match: every member of `expected` equals the button's, absent ones
// (undefined) included.
function assertButton(button, expected, what) {
  for (const [key, value] of Object.entries(expected)) assert.deepEqual(button[key], value, `${what}: ${key}`)
}

// Each case sets up one new button through the editor.
const CASES = [
  ['a plain shortcut button', async (d) => d.click('quick-Ctrl+C'), { buttonKind: 'action', actionType: 'shortcut', shortcutValue: 'Ctrl+C' }],
  ['a toggle', async (d) => {
    await d.click('form-toggle')
    await d.fill('toggle-on-label', 'On')
  }, { buttonKind: 'toggle', toggleConfig: { onColor: '#16a34a', onLabel: 'On' } }],
  ['a command slider', async (d) => {
    await d.click('fn-command')
    await d.click('form-slider')
    await d.fill('command-value', 'echo {value}')
  }, { buttonKind: 'slider', actionType: 'command', commandValue: 'echo {value}', sliderConfig: { min: 0, max: 100, step: 1 } }],
  ['a counter', async (d) => {
    await d.click('fn-counter')
    await d.fill('counter-start', '5')
  }, { buttonKind: 'counter', counterConfig: { start: 5, step: 1 } }],
  ['a countdown', async (d) => {
    await d.click('fn-timer')
    await d.click('timer-mode-countdown')
    await d.fill('timer-minutes', '1')
    await d.fill('timer-seconds', '5')
  }, { buttonKind: 'timer', timerConfig: { mode: 'countdown', seconds: 65 } }],
  ['a clock', async (d) => {
    await d.click('fn-clock')
    await d.page.check('[data-testid="clock-showSeconds"]')
  }, { buttonKind: 'clock', clockConfig: { showSeconds: true } }],
  ['a heading', async (d) => {
    await d.click('fn-label')
    await d.fill('kind-label', 'Section')
  }, { buttonKind: 'label', label: 'Section' }],
  ['a monitor', async (d) => {
    await d.click('fn-monitor')
    await d.page.selectOption('[data-testid="monitor-metric"]', 'ram_percent')
  }, { buttonKind: 'monitor', actionType: 'shortcut', monitorConfig: { metricType: 'ram_percent', intervalMs: 5000 } }],
  ['an audio relay', async (d) => {
    await d.click('fn-relay')
    await d.click('relay-lost-switch')
  }, { buttonKind: 'relay', label: 'Remote speaker', relayConfig: { data: 'audio', direction: 'toPhone', onOutputLost: 'switch' } }],
  ['a custom gauge', async (d) => {
    await d.click('fn-custom')
    await d.click('custom-display-gauge')
    await d.fill('custom-read', 'echo 42')
    await d.fill('custom-unit', '°C')
  }, { buttonKind: 'custom', customConfig: { display: 'gauge', intervalMs: 2000, min: 0, max: 100, step: 1, readCommand: 'echo 42', unit: '°C' } }],
  ['a media key', async (d) => {
    await d.click('fn-media')
    await d.click('media-volume_up')
  }, { actionType: 'media', mediaAction: 'volume_up', label: 'Volume up', icon: 'lucide:volume-2', buttonKind: 'action' }],
  ['the volume slider', async (d) => {
    await d.click('fn-media')
    await d.click('media-set_volume')
  }, { actionType: 'media', mediaAction: 'set_volume', buttonKind: 'slider', commandValue: '{value}', sliderConfig: { min: 0, max: 100, step: 1 } }],
  ['a program', async (d) => {
    await d.click('fn-app')
    await d.fill('app-path', '/usr/bin/gnome-calculator')
  }, { actionType: 'app', appPath: '/usr/bin/gnome-calculator' }],
  ['a command', async (d) => {
    await d.click('fn-command')
    await d.fill('command-value', 'echo hi')
  }, { actionType: 'command', commandValue: 'echo hi', buttonKind: 'action' }],
  ['a link, stored normalised', async (d) => {
    await d.click('fn-link')
    await d.fill('link-url', 'https://Example.com/a b')
    await d.page.press('[data-testid="link-url"]', 'Tab')
  }, { actionType: 'link', linkUrl: 'https://example.com/a%20b' }],
  ['a board switch', async (d) => {
    await d.click('fn-board')
    await d.page.selectOption('[data-testid="board-target"]', 'board_1')
  }, { actionType: 'board', boardId: 'board_1' }],
  ['typed text', async (d) => {
    await d.click('fn-label')
    await d.click('text-mode-text')
    await d.fill('text-value', 'hello')
  }, { actionType: 'text', textValue: 'hello', buttonKind: 'action' }],
  ['a page switch', async (d) => {
    await d.click('fn-page')
    await d.page.selectOption('[data-testid="page-target"]', 'page_1')
  }, { actionType: 'page', pageId: 'page_1' }],
  ['a system action', async (d) => {
    await d.click('fn-system')
    await d.click('system-lock')
  }, { actionType: 'system', mediaAction: 'lock', label: 'Lock', icon: 'lucide:lock' }],
  ['the clipboard', async (d) => {
    await d.click('fn-clip')
    await d.click('clip-grab')
  }, { actionType: 'clip', mediaAction: 'grab', label: 'Copy to phone', icon: 'lucide:clipboard-copy' }],
  ['the clipboard as its tile first sets it', async (d) => d.click('fn-clip'),
    { actionType: 'clip', mediaAction: 'pool', label: 'Clipboard pool', icon: 'lucide:clipboard-list' }],
  // Typed values outside the record's rules are brought inside them.
  ['a slider whose min is typed above its max', async (d) => {
    await d.click('fn-command')
    await d.click('form-slider')
    await d.fill('slider-min', '150')
  }, { buttonKind: 'slider', sliderConfig: { min: 150, max: 250, step: 1 } }],
  ['a custom slider typed past its rules', async (d) => {
    await d.click('fn-custom')
    await d.click('custom-display-slider')
    await d.fill('custom-interval', '99999')
    await d.fill('custom-min', '500')
    await d.fill('custom-max', '20')
  }, { buttonKind: 'custom', customConfig: { display: 'slider', intervalMs: 3_600_000, min: 500, max: 501, step: 1 } }],
]

describe('the button editor', () => {
  test('sets up every kind and action type; saving reaches layout.json and the pad', async () => {
    await session(async (d) => {
      const made = []
      for (const [name, setUp, expected] of CASES) {
        const id = await d.add()
        await setUp(d)
        assertButton(await d.draft(id), expected, `${name} (draft)`)
        made.push([name, id, expected])
      }
      await d.save()
      for (const [name, id, expected] of made) {
        assertButton(await d.storedButton(id), expected, `${name} (layout.json)`)
        assertButton(await d.padButton(id), expected, `${name} (pad)`)
      }
      // The slider needs a row of three small cells.
      const slider = await d.storedButton(made[2][1])
      assert.ok(slider.w >= 3, 'the slider is at least three cells wide')
    })
  })

  test('records a shortcut; the saved button pressed from a pad runs it', async () => {
    await session(async (d) => {
      await d.select('btn_1')
      await d.click('shortcut-record')
      await d.page.waitForSelector('[data-testid="manual-assign"]')
      await d.page.screenshot({ path: screenshotPath('button-editor-function.png') })
      await d.page.keyboard.down('Control')
      await d.page.keyboard.down('Shift')
      await d.page.keyboard.press('KeyK')
      await d.page.keyboard.up('Shift')
      await d.page.keyboard.up('Control')
      await d.page.waitForSelector('[data-testid="manual-assign"]', { state: 'detached' })
      assert.equal((await d.draft('btn_1')).shortcutValue, 'Ctrl+Shift+K')
      // While recording, the editor's own keys (Delete here) are off.
      await d.click('shortcut-record')
      await d.page.keyboard.press('Delete')
      assert.equal((await d.draft('btn_1')).shortcutValue, 'Delete')
      assert.equal(await d.tile('btn_1').count(), 1)
      const capture = (await d.calls()).filter((c) => c.name === 'set_shortcut_capture').map((c) => c.args.enabled)
      assert.deepEqual(capture, [true, false, true, false])
      await d.save()
      const button = await d.storedButton('btn_1', (b) => b.shortcutValue === 'Delete')
      d.pad.sendMessage('press', await d.padButton('btn_1'))
      // The simulated keyboard fails its first key press: the press ran.
      const toast = await d.pad.next((m) => m.type === 'toast')
      assert.equal(toast.payload.buttonId, button.id)
      assert.ok(!d.s.c.stderr.includes('refused a press'), d.s.c.stderr)
    }, { env: { VELMORA_SIM_INPUT: 'fail_at=1' } })
  })

  test('a command set up in the editor runs when a pad presses it', async () => {
    await session(async (d) => {
      const marker = join(d.s.dirs.root, 'pressed')
      await d.select('btn_2')
      await d.click('fn-command')
      await d.fill('command-value', `echo ran > '${marker}'`)
      await d.save()
      await d.storedButton('btn_2', (b) => b.actionType === 'command')
      d.pad.sendMessage('press', await d.padButton('btn_2'))
      await eventually(() => existsSync(marker), 'the command ran')
      assert.equal(readFileSync(marker, 'utf8'), 'ran\n')
    })
  })

  // Opens the app picker for a button's program and picks the first match of a search.
  async function pickApp(d, id, query) {
    await d.select(id)
    await d.click('fn-app')
    await d.click('browse-apps')
    await d.page.waitForSelector('[data-testid="app-picker"] [data-testid="app-row"]')
    await d.fill('app-search', query)
    await d.page.press('[data-testid="app-search"]', 'Enter')
    await d.page.waitForSelector('[data-testid="app-picker"]', { state: 'detached' })
  }

  test('an application picked with its arguments runs with them when its button is pressed', async () => {
    await session(async (d) => {
      const out = join(d.s.dirs.root, 'recorder.out')
      await pickApp(d, 'btn_3', 'Recorder')
      await d.save()
      await d.storedButton('btn_3', (b) => b.actionType === 'app' && b.appPath?.includes('My Tools'))
      d.pad.sendMessage('press', await d.padButton('btn_3'))
      await eventually(() => existsSync(out), 'the picked program ran')
      assert.deepEqual(readFileSync(out, 'utf8').split('\n').slice(0, -1), ['--title', 'two words', '100%'])
    })
  })

  test('picks an application from the installed list by a misspelt name', async () => {
    await session(async (d) => {
      const apps = (await d.s.c.ipc('list_installed_apps')).body.ok
      const calculator = apps.find((a) => a.name === 'Calculator')
      await pickApp(d, 'btn_3', 'calclator')
      assertButton(await d.draft('btn_3'), { actionType: 'app', appPath: calculator.path, label: 'Screenshot' }, 'picked app')
      // Picked once, it leads the list next time.
      await d.click('browse-apps')
      await d.page.waitForSelector('[data-testid="app-row"]')
      assert.match(await d.page.locator('[data-testid="app-row"]').first().innerText(), /Calculator/)
      assert.match(await d.page.locator('[data-testid="app-list"]').innerText(), new RegExp(`All apps \\(${apps.length}\\)`))
    })
  })

  test('chooses a sound through the native dialog and previews it on the PC', async () => {
    await session(async (d) => {
      const sound = join(d.s.dirs.root, 'air-horn.mp3')
      writeFileSync(sound, 'ID3')
      const answer = await d.s.c.post('/__vl/test/dialogs', { answers: [sound] })
      assert.equal(answer.status, 200)
      await d.select('btn_4')
      await d.click('fn-sound')
      await d.click('sound-browse')
      await eventually(async () => (await d.draft('btn_4')).appPath === sound, 'the chosen sound')
      assertButton(await d.draft('btn_4'), { actionType: 'sound', label: 'Search' }, 'sound')
      const dialog = (await d.calls()).find((c) => c.name === 'dialog.open')
      assert.deepEqual(dialog.args.filters, [{ name: 'Audio', extensions: ['wav', 'mp3', 'm4a', 'aac', 'wma', 'ogg', 'flac'] }])
      await d.click('sound-preview')
      await eventually(() => d.s.c.stderr.includes(`[sound] simulated open ${sound}`), 'the preview played')
      // The long press is not offered for sound buttons.
      assert.equal(await d.page.locator('[data-testid="hold"]').count(), 0)
    })
  })

  test('adds, reorders and removes steps, and a long-press action', async () => {
    await session(async (d) => {
      await d.select('btn_5')
      await d.click('fn-shortcut')
      await d.page.check('[data-testid="steps-toggle"]')
      await d.click('step-add')
      await d.click('step-add')
      for (const [i, key] of ['A', 'B', 'C'].entries()) await d.fill(`step-${i}-action-shortcut`, key)
      await d.click('step-1-action-tab-command')
      await d.fill('step-1-action-command', 'echo b')
      await d.fill('step-2-delay', '150')
      await d.click('step-2-up')
      await d.click('step-0-delete')
      await d.page.check('[data-testid="hold-toggle"]')
      await d.click('hold-action-tab-link')
      await d.fill('hold-action-link', 'https://example.com/')
      await d.save()
      const saved = await d.storedButton('btn_5', (b) => Array.isArray(b.steps))
      assert.deepEqual(saved.steps, [
        { actionType: 'shortcut', shortcutValue: 'C', delayMs: 150 },
        { actionType: 'command', shortcutValue: 'B', delayMs: 300, commandValue: 'echo b' },
      ])
      assert.deepEqual(saved.holdAction, { actionType: 'link', shortcutValue: '', linkUrl: 'https://example.com/' })
      assertButton(await d.padButton('btn_5'), { steps: saved.steps }, 'steps at the pad')
      await d.click('step-0-delete')
      await d.click('step-0-delete')
      assert.equal((await d.draft('btn_5')).steps, undefined, 'no steps left: the key goes')
    })
  })
})

describe('the style tab', () => {
  test('style changes show on the tile and reach layout.json', async () => {
    await session(async (d) => {
      await d.select('btn_1')
      await d.click('editor-tab-style')
      await d.fill('colour-hex', '#abc')
      await d.page.press('[data-testid="colour-hex"]', 'Tab')
      await d.setValue('style-opacity', 0.5)
      await d.setValue('style-radius', 4)
      await d.setValue('style-scale', 150)
      await d.fill('icon-search', 'arrow')
      // The set's names arrive once the picker is shown; the search then reaches all of them.
      await d.page.waitForFunction(() => document.querySelector('[data-testid="icon-searching"]')?.innerText === '200 icons found in mdi')
      const found = await d.page.locator('[data-testid="icon-grid"] [data-icon]').count()
      assert.ok(found > 97 && found <= 120, `the whole set is searched, 120 drawn at first: ${found}`)
      assert.match(await d.page.locator('[data-testid="icon-searching"]').innerText(), /^200 icons found in mdi$/)
      await d.fill('icon-search', 'arrow-up')
      await d.page.click('[data-icon="mdi:arrow-up"]')
      await d.page.check('[data-testid="hide-label"]')
      await d.setValue('text-colour', '#ff0000')

      const tile = d.tile('btn_1')
      const style = await tile.evaluate((el) => {
        const s = getComputedStyle(el)
        return { background: s.backgroundColor, radius: s.borderTopLeftRadius, label: el.querySelector('[data-testid="tile-label"]') !== null }
      })
      assert.deepEqual(style, { background: 'rgba(170, 187, 204, 0.5)', radius: '4px', label: false })
      await tile.screenshot({ path: screenshotPath('styled-tile.png') })
      await d.page.screenshot({ path: screenshotPath('button-editor-style.png') })
      await d.save()
      const saved = await d.storedButton('btn_1', (b) => b.icon === 'mdi:arrow-up')
      assertButton(saved, { backgroundColor: '#aabbcc', bgOpacity: 0.5, cornerRadius: 4, contentScale: 1.5, hideLabel: true, textColor: '#ff0000' }, 'style')
      assert.ok(d.stored().iconData['mdi:arrow-up'], 'the shape of the new icon travels with the layout')
      assertButton(await d.padButton('btn_1'), { icon: 'mdi:arrow-up', bgOpacity: 0.5 }, 'style at the pad')
    })
  })

  test('takes pictures: an icon and a background, scaled, large ones with a warning, others refused', async () => {
    await session(async (d) => {
      await d.select('btn_2')
      await d.click('editor-tab-style')
      const toastText = async () => (await d.toast()).trim()

      await d.page.setInputFiles('[data-testid="icon-upload"]', { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') })
      await eventually(async () => /Choose a PNG or JPEG image/.test(await toastText()), 'the refusal')
      assert.equal((await d.draft('btn_2')).icon, 'lucide:clipboard')

      await d.page.setInputFiles('[data-testid="icon-upload"]', { name: 'noise.png', mimeType: 'image/png', buffer: noisePng(400, 200) })
      await eventually(async () => /icon is large/.test(await toastText()), 'the warning for a large icon')
      const icon = (await d.draft('btn_2')).icon
      assert.match(icon, /^data:image\/png;base64,/)
      const size = (url) => d.page.evaluate((src) => new Promise((ok) => {
        const image = new Image()
        image.onload = () => ok([image.naturalWidth, image.naturalHeight])
        image.src = src
      }), url)
      assert.deepEqual(await size(icon), [96, 96])
      await d.page.waitForSelector('[data-testid="tile"][data-button-id="btn_2"] [data-testid="tile-image"]')
      await d.click('icon-sizing-cover')

      await d.page.setInputFiles('[data-testid="bg-upload"]', { name: 'wide.png', mimeType: 'image/png', buffer: noisePng(1000, 500, 7) })
      await eventually(async () => /^data:image\/jpeg;base64,/.test((await d.draft('btn_2')).bgImage), 'the background')
      assert.deepEqual(await size((await d.draft('btn_2')).bgImage), [360, 180])
      await d.page.setInputFiles('[data-testid="bg-upload"]', { name: 'noise.png', mimeType: 'image/png', buffer: noisePng(360, 360, 9) })
      await eventually(async () => /background image is large/.test(await toastText()), 'the warning for a large background')
      const background = (await d.draft('btn_2')).bgImage
      assert.ok(background.length > 80000)
      assert.deepEqual(await size(background), [360, 360])
      await d.tile('btn_2').screenshot({ path: screenshotPath('picture-tile.png') })

      await d.save()
      const saved = await d.storedButton('btn_2', (b) => typeof b.bgImage === 'string')
      assertButton(saved, { icon, bgImage: background, iconSizing: 'cover' }, 'pictures')
      assert.equal(d.stored().iconData[icon], undefined, 'an uploaded icon is no icon id')
      await d.click('bg-remove')
      assert.equal((await d.draft('btn_2')).bgImage, undefined)
    })
  })

  test('geometry fields and size presets place the button', async () => {
    await session(async (d) => {
      await d.select('btn_9')
      await d.click('editor-tab-style')
      await d.click('preset-6x3')
      assertButton(await d.draft('btn_9'), { w: 6, h: 3 }, '2×1 preset')
      await d.click('preset-full-row')
      assertButton(await d.draft('btn_9'), { x: 0, w: 12, h: 3 }, 'full row')
      assert.equal(await d.page.getAttribute('[data-testid="preset-full-row"]', 'class').then((c) => c.includes('border-brand')), true)
      await d.fill('geo-w', '3')
      await d.page.press('[data-testid="geo-w"]', 'Tab')
      await d.fill('geo-x', '4')
      await d.page.press('[data-testid="geo-x"]', 'Tab')
      assertButton(await d.draft('btn_9'), { x: 3, w: 3 }, 'fields')
    })
  })
})
