// The window shell on a real desktop (Xvfb, openbox, a session bus): the
// dashboard drawn in its window, the bridge both ways, web storage across a
// restart, page-storage changes announced to the page, foreign navigation
// refused, closing and a second launch, and the tray icon as a panel sees it
// over D-Bus.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, readFileSync, rmSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { BIN, companionEnv, eventually, makeHome, prerequisite, freePort, serverJson } from './lib/companion.mjs';
import { Pad } from './lib/pad.mjs';
import {
  activeWindow, clickTrayItem, closeWindow, findWindow, programWindows, readTrayMenu, savePng, screenshot, startDesktop, startTrayWatcher,
  windowGeometry,
} from './lib/desktop.mjs';

const TITLE = 'Velmora Companion';
const TEST_NAME = 'com.orvane.velmora.app.Test';
const TEST_PATH = '/com/orvane/velmora/app/Test';
const OUTPUT = join(dirname(fileURLToPath(import.meta.url)), 'output');

const tools = ['Xvfb', 'openbox', 'dbus-daemon', 'xwd', 'xwininfo', 'xprop', 'wmctrl'];
const have = (tool) => spawnSync('sh', ['-c', `command -v ${tool}`]).status === 0;
const missing = tools.filter((t) => !have(t));
const need = prerequisite(missing.length === 0, `the desktop test tools are missing: ${missing.join(', ')}`);

let desktop;
let bus;
let watcher;
before(async () => {
  if (missing.length) return;
  desktop = await startDesktop();
  bus = desktop.sessionBus();
  // The panel's watcher is there before any program starts, as on a desktop.
  watcher = await startTrayWatcher(desktop.sessionBus());
});
after(async () => {
  bus?.disconnect();
  await desktop?.stop();
});

// The program in the window shell, in `dirs`; resolves once its page has
// loaded with the bridge in it. `page(body)` runs an async function body in
// the page and resolves with its result.
async function startWindowed(dirs, { args = [], env = {} } = {}) {
  const child = spawn(BIN, args, {
    env: companionEnv(dirs, { ...desktop.env, VELMORA_SHELL: 'window', ...env }),
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  const app = { child, stderr: '' };
  child.stderr.on('data', (d) => { app.stderr += d; });
  app.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  app.page = async (body) => {
    const proxy = await bus.getProxyObject(TEST_NAME, TEST_PATH);
    const json = await proxy.getInterface(TEST_NAME).Evaluate(body);
    return JSON.parse(json);
  };
  app.stop = async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
    return app.exited;
  };
  try {
    await eventually(async () => {
      if (child.exitCode !== null) throw new Error(`the program ended: ${app.stderr}`);
      try {
        return await app.page('return document.readyState === "complete" && typeof window.__VELMORA__ === "object"');
      } catch {
        return false;
      }
    }, { timeoutMs: 30000, what: 'the page loaded in the window' });
  } catch (e) {
    await app.stop();
    throw e;
  }
  return app;
}

async function withWindowed(fn, { files = {}, ...options } = {}) {
  const wsPort = await freePort();
  const dirs = makeHome({ files: { 'server.json': serverJson(wsPort), ...files } });
  const app = await startWindowed(dirs, options);
  try {
    await fn({ app, dirs, wsPort });
  } finally {
    await app.stop();
    dirs.cleanup();
  }
}

// The dashboard's first screen as a person sees it: drawn detail (text and
// icons in many shades) and the coloured button tiles of the default board,
// which neither an empty view nor a grey error page has.
function assertDashboardDrawn(shot, area) {
  const counts = new Map();
  let samples = 0;
  let coloured = 0;
  for (let y = area.top; y < area.top + area.height; y += 4) {
    for (let x = area.left; x < area.left + area.width; x += 4) {
      const rgb = shot.pixel(x, y);
      const key = rgb.join(',');
      counts.set(key, (counts.get(key) ?? 0) + 1);
      if (Math.max(...rgb) - Math.min(...rgb) > 80) coloured++;
      samples++;
    }
  }
  const topCount = Math.max(...counts.values());
  assert.ok(counts.size > 40, `only ${counts.size} colours drawn: an empty page`);
  assert.ok(topCount / samples < 0.97, 'the window is one colour');
  assert.ok(coloured / samples > 0.1, `${Math.round((100 * coloured) / samples)}% coloured: no button tiles drawn`);
}

test('the window shows the dashboard and the bridge answers both ways', need.options, async () => {
  need.check();
  await withWindowed(async ({ app, dirs, wsPort }) => {
    const shown = await eventually(async () => { const w = await findWindow(desktop.env, TITLE); return w?.viewable && w; },
      { timeoutMs: 10000, what: 'the main window on screen' });
    // The page's first-start layout push reaches layout.json through the bridge.
    const layoutFile = join(dirs.appConfig, 'layout.json');
    await eventually(() => existsSync(layoutFile), { timeoutMs: 15000, what: 'layout.json written by the page' });
    assert.ok(Array.isArray(JSON.parse(readFileSync(layoutFile, 'utf8')).boards));

    const area = await windowGeometry(desktop.env, shown.id);
    assert.deepEqual([area.width, area.height], [1280, 768]);
    // The dashboard has drawn once its tiles are there.
    await eventually(() => app.page('return document.querySelectorAll("button").length > 5'),
      { timeoutMs: 15000, what: 'the dashboard drawn' });
    // Drawing follows the page's own start by a moment.
    let shot;
    await eventually(async () => {
      shot = await screenshot(desktop.env);
      try {
        assertDashboardDrawn(shot, area);
        return true;
      } catch {
        return false;
      }
    }, { timeoutMs: 20000, intervalMs: 500, what: 'the dashboard on screen' }).catch(() => {});
    savePng(shot, join(OUTPUT, 'window-first-screen.png'), area);
    assertDashboardDrawn(shot, area);

    // Commands and services through the bridge, refusals included.
    assert.equal(await app.page('return await window.__VELMORA__.invoke("app.version")'), '26.11.2622');
    assert.equal(await app.page('return (await window.__VELMORA__.invoke("get_server_config")).wsPort'), wsPort);
    assert.match(await app.page('try { await window.__VELMORA__.invoke("window.setPosition", {x: 1, y: 1}); return "ran" } catch (e) { return e }'),
      /not allowed/);
    assert.match(await app.page('try { await window.__VELMORA__.invoke("no_such_command"); return "ran" } catch (e) { return e }'),
      /unknown command/);
    assert.equal(await app.page('await window.__VELMORA__.invoke("window.setSize", {width: 1300, height: 800}); return 1'), 1);
    await eventually(async () => { const g = await windowGeometry(desktop.env, shown.id); return g.width === 1300 && g.height === 800; },
      { what: 'the window resized by the page' });

    // An event of the native side reaches the page's listener.
    await app.page('window.__seen = []; await window.__VELMORA__.listen("client-count-changed", (e) => window.__seen.push(e.payload)); return 1');
    const pad = await Pad.connect(wsPort);
    try {
      await eventually(async () => (await app.page('return window.__seen')).some((p) => p.count === 1),
        { what: 'client-count-changed in the page' });
    } finally {
      await pad.close();
    }
  });
});

// Icons the dashboard's own screens never name come from their sets' chunks,
// which the window's scheme serves from the same asset table.
test('a stored board draws its icons of every set in the window', need.options, async () => {
  need.check();
  const icons = ['mdi:rocket-launch', 'lucide:sailboat', 'material-symbols:rocket', 'simple-icons:spotify'];
  const buttons = icons.map((icon, i) => ({ id: `b${i}`, label: icon, icon, x: i * 3, y: 0, w: 3, h: 3, actionType: 'shortcut', shortcutValue: 'Ctrl+C' }));
  const layout = { activeBoardId: 'board_1', boards: [{ id: 'board_1', name: 'Mine', gridUnit: 3, rows: 9, cols: 15, pages: [{ id: 'page_1', name: 'One', buttons }] }] };
  await withWindowed(async ({ app }) => {
    const drawn = () => app.page(`return [...document.querySelectorAll('svg.iconify[data-testid="tile-icon"]')]
      .filter((svg) => svg.childElementCount > 0).map((svg) => [...svg.classList].find((c) => c.startsWith('iconify--')))`);
    const sets = await eventually(async () => { const got = await drawn(); return got.length === icons.length && got; },
      { timeoutMs: 20000, what: 'the stored icons drawn' });
    assert.deepEqual(sets, ['iconify--mdi', 'iconify--lucide', 'iconify--material-symbols', 'iconify--simple-icons']);
    assert.equal(await app.page('return location.protocol + location.host'), 'velmora:app');
  }, { files: { 'layout.json': JSON.stringify(layout) } });
});

test('navigation away from the app is refused', need.options, async () => {
  need.check();
  await withWindowed(async ({ app }) => {
    const start = await app.page('return location.href');
    assert.match(start, /^velmora:\/\/app\//);
    await app.page('location.href = "http://192.0.2.7/elsewhere"; return 1');
    await eventually(() => app.stderr.includes('navigation refused: http://192.0.2.7/elsewhere'), { what: 'the refusal logged' });
    // Still the app's page; its own router may have moved on within it meanwhile.
    const withoutRoute = (href) => href.split('#')[0];
    assert.equal(withoutRoute(await app.page('return location.href')), withoutRoute(start));
    assert.equal(await app.page('return typeof window.__VELMORA__.invoke'), 'function');
  });
});

test('the page\'s alert and confirm and the dialog service are native dialogs', need.options, async () => {
  need.check();
  await withWindowed(async ({ app }) => {
    const main = await eventually(async () => { const w = await findWindow(desktop.env, TITLE); return w?.viewable && w; },
      { timeoutMs: 10000, what: 'the main window on screen' });
    // A dialog is a window of the program's own beside the main one; the
    // window manager's close answers it as the person's dismissal does.
    const dismissed = new Set([main.id]);
    const dismissDialog = async () => {
      const dialog = await eventually(async () => (await programWindows(desktop.env)).find((w) => w.viewable && !dismissed.has(w.id)),
        { timeoutMs: 10000, what: 'a native dialog on screen' });
      dismissed.add(dialog.id);
      await closeWindow(desktop.env, dialog.id);
    };
    const cases = [
      { name: 'confirm', start: 'setTimeout(() => { window.__answer = confirm("Go on?") }, 0)', answer: false },
      { name: 'alert', start: 'setTimeout(() => { alert("Note"); window.__answer = "closed" }, 0)', answer: 'closed' },
      { name: 'dialog.ask', start: 'window.__VELMORA__.invoke("dialog.ask", { message: "Sure?", kind: "warning" }).then((v) => { window.__answer = v })', answer: false },
      { name: 'dialog.save', start: 'window.__VELMORA__.invoke("dialog.save", { defaultPath: "/tmp/layout.json", filters: [{ name: "Layout", extensions: ["json"] }] }).then((v) => { window.__answer = v })', answer: null },
    ];
    for (const c of cases) {
      await app.page(`window.__answer = undefined; ${c.start}; return 1`);
      await dismissDialog();
      assert.deepEqual(await eventually(async () => {
        const v = await app.page('return window.__answer === undefined ? "pending" : window.__answer');
        return v !== 'pending' && { v };
      }, { what: `${c.name} answered` }), { v: c.answer }, c.name);
    }
  });
});

test('web storage survives a restart', need.options, async () => {
  need.check();
  const dirs = makeHome({ files: { 'server.json': serverJson(await freePort()) } });
  try {
    const first = await startWindowed(dirs);
    await first.page('localStorage.setItem("e2e-kept", "across runs"); return 1');
    // Quit as the user does; the web view's storage is on disk by then.
    await first.page('window.__VELMORA__.invoke("process.exit", {code: 0}); return 1').catch(() => {});
    assert.equal((await first.exited).code, 0);
    const second = await startWindowed(dirs);
    try {
      assert.equal(await second.page('return localStorage.getItem("e2e-kept")'), 'across runs');
    } finally {
      await second.stop();
    }
  } finally {
    dirs.cleanup();
  }
});

test('a write to the page storage is announced to the page, with the keys it changed', need.options, async () => {
  need.check();
  await withWindowed(async ({ app }) => {
    await app.page('window.__changes = []; await window.__VELMORA__.listen("page-storage-changed", (e) => window.__changes.push(e.payload)); return 1');
    await app.page('await window.__VELMORA__.storage.write({ set: { "e2e-a": "1", "e2e-b": "2" } }); return 1');
    // The same texts again change nothing, and nothing is announced for them.
    await app.page('await window.__VELMORA__.storage.write({ set: { "e2e-a": "1" }, remove: ["e2e-b"] }); return 1');
    // The page's own start writes its keys too; only these writes count here.
    const ours = async () => (await app.page('return window.__changes')).filter((c) => c.keys.some((k) => k.startsWith('e2e-')));
    const changes = await eventually(async () => { const c = await ours(); return c.length >= 2 && c; },
      { what: 'page-storage-changed in the window' });
    assert.deepEqual(changes, [{ keys: ['e2e-a', 'e2e-b'] }, { keys: ['e2e-b'] }]);
  });
});

test('closing hides the window while running in background, and a second launch brings it forward', need.options, async () => {
  need.check();
  await withWindowed(async ({ app, dirs }) => {
    const shown = await eventually(async () => { const w = await findWindow(desktop.env, TITLE); return w?.viewable && w; },
      { timeoutMs: 10000, what: 'the main window on screen' });
    await closeWindow(desktop.env, shown.id);
    await eventually(async () => (await findWindow(desktop.env, TITLE))?.viewable === false, { what: 'the window hidden' });
    assert.equal(app.child.exitCode, null);

    const second = spawn(BIN, [], { env: companionEnv(dirs, { ...desktop.env, VELMORA_SHELL: 'window' }), stdio: 'ignore' });
    assert.equal(await new Promise((resolve) => second.on('exit', resolve)), 0);
    await eventually(async () => (await findWindow(desktop.env, TITLE))?.viewable, { what: 'the window shown again' });
    await eventually(async () => (await activeWindow(desktop.env)) === shown.id, { what: 'the window focused' });
  });
});

test('closing the window ends the program when background is off', need.options, async () => {
  need.check();
  await withWindowed(async ({ app }) => {
    const shown = await eventually(async () => { const w = await findWindow(desktop.env, TITLE); return w?.viewable && w; },
      { timeoutMs: 10000, what: 'the main window on screen' });
    await closeWindow(desktop.env, shown.id);
    assert.equal((await app.exited).code, 0);
  }, { files: { 'app_prefs.json': '{"runInBackground":false}' } });
});

// The tray menu that the program's state calls for, in the panel's terms
// (labels as GTK menus carry them, "_" doubled).
function expectedTrayMenu({ english, boards, activeBoardId, autostart, address }) {
  const t = (en, vi) => (english ? en : vi);
  const item = (label, extra = {}) => ({ kind: 'item', label, enabled: true, checked: false, children: [], ...extra });
  const separator = { kind: 'separator', label: '', enabled: true, checked: false, children: [] };
  const boardItems = boards.filter((b) => typeof b.id === 'string').map((b) => ({
    ...item((typeof b.name === 'string' && b.name.trim() ? b.name : b.id).replaceAll('_', '__')),
    kind: 'check', checked: b.id === activeBoardId,
  }));
  return [
    item(t('Running · no devices', 'Đang chạy · chưa có thiết bị'), { enabled: false }),
    item(address ?? t('No network address', 'Chưa có địa chỉ mạng'), { enabled: false }),
    separator,
    { ...item(t('Devices', 'Thiết bị')), kind: 'submenu', children: [item(t('No devices connected', 'Chưa có thiết bị nào'), { enabled: false })] },
    { ...item('Board', { enabled: boardItems.length > 0 }), kind: 'submenu', children: boardItems },
    separator,
    item(t('Open Dashboard', 'Mở Dashboard')),
    item(t('Show connection QR code', 'Hiện mã QR kết nối')),
    item(t('Settings…', 'Cài đặt…')),
    separator,
    { ...item(t('Launch at startup', 'Khởi động cùng hệ thống')), kind: 'check', checked: autostart },
    separator,
    item(t('Quit', 'Thoát')),
  ];
}

const comparable = (nodes) => nodes.filter((n) => n.visible).map(({ kind, label, enabled, checked, children }) =>
  ({ kind, label, enabled, checked, children: comparable(children) }));

test('the tray icon registers with the panel, its menu matches the model and Quit ends the program', need.options, async () => {
  need.check();
  const from = watcher.items.length;
  await withWindowed(async ({ app, dirs }) => {
    const item = await eventually(() => watcher.items[from], { timeoutMs: 10000, what: 'the tray item registered' });
    const layoutFile = join(dirs.appConfig, 'layout.json');
    await eventually(() => existsSync(layoutFile), { timeoutMs: 15000, what: 'layout.json written by the page' });
    const layout = JSON.parse(readFileSync(layoutFile, 'utf8'));
    const autostart = await app.page('return await window.__VELMORA__.invoke("autostart.isEnabled")');
    let menu;
    await eventually(async () => {
      menu = await readTrayMenu(bus, item);
      const got = comparable(menu.root.children);
      const english = got[0]?.label.startsWith('Running');
      // A machine with a network shows its LAN address and the port instead.
      const address = /^\d+\.\d+\.\d+\.\d+:\d+$/.test(got[1]?.label ?? '') ? got[1].label : undefined;
      const want = expectedTrayMenu({ english, boards: layout.boards ?? [], activeBoardId: layout.activeBoardId, autostart, address });
      try {
        assert.deepEqual(got, want);
        return true;
      } catch (e) {
        menu.diff = e.message;
        return false;
      }
    }, { timeoutMs: 10000, what: 'the tray menu matching the model' }).catch((e) => { throw new Error(`${e.message}\n${menu?.diff}`); });

    const quit = menu.root.children.at(-1);
    await clickTrayItem(bus, item, menu.menuPath, quit.id, { endsProgram: true });
    assert.equal((await app.exited).code, 0);
  });
});
