// The tray icon and its menu as the test surface shows them: the model in
// both languages, with pads and boards, and what each item does.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, readlinkSync, existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { BIN, eventually, withCompanion } from './lib/companion.mjs';

// Every simulated port but autostart: the real XDG entry is what the tray toggles.
const SIM = 'input,volume,capture,media,sound,clipboard,processes,power';
const page = { id: 'p1', buttons: [] };
const LAYOUT = {
  activeBoardId: 'b2',
  boards: [{ id: 'b1', name: 'Work', pages: [page] }, { id: 'b2', name: '   ', pages: [page] }],
};

function withTray(fn, { args = ['--hidden'], layoutText = JSON.stringify(LAYOUT), setup } = {}) {
  return withCompanion(fn, { args, env: { VELMORA_SIM: SIM }, files: { 'layout.json': layoutText }, setup });
}

const tray = async (c) => (await c.get('/__vl/test/tray')).body.ok;
const click = (c, id) => c.post('/__vl/test/tray/click', { id });
const item = (t, id) => t.items.find((i) => i.id === id);
const child = (t, menu, id) => item(t, menu).children.find((i) => i.id === id);

test('the menu model: thirteen entries, Vietnamese until the dashboard sends its language', async () => {
  await withTray(async ({ c, connect, wsPort }) => {
    const t = await tray(c);
    assert.equal(t.id, 'main-tray');
    assert.equal(t.tooltip, 'Velmora Companion');
    assert.deepEqual(t.items.map((i) => [i.kind, i.id]), [
      ['item', 'status'], ['item', 'address'], ['separator', ''], ['submenu', 'devices'], ['submenu', 'boards'],
      ['separator', ''], ['item', 'show'], ['item', 'qr'], ['item', 'settings'], ['separator', ''],
      ['check', 'autostart'], ['separator', ''], ['item', 'quit'],
    ]);
    assert.equal(item(t, 'status').text, 'Đang chạy · chưa có thiết bị');
    assert.equal(item(t, 'status').enabled, false);
    const address = item(t, 'address').text;
    assert.ok(address === 'Chưa có địa chỉ mạng' || address.endsWith(`:${wsPort}`), address);
    assert.deepEqual(item(t, 'devices').children.map((i) => [i.id, i.text, i.enabled]),
      [['dev-none', 'Chưa có thiết bị nào', false]]);
    assert.deepEqual(item(t, 'boards').children.map((i) => [i.kind, i.id, i.text, i.checked]),
      [['check', 'board:b1', 'Work', false], ['check', 'board:b2', 'b2', true]]);
    assert.equal(item(t, 'autostart').checked, false);

    assert.deepEqual((await c.ipc('set_app_locale', { locale: 'en-US' })).body, { ok: null });
    const en = await tray(c);
    assert.deepEqual(en.items.filter((i) => i.kind !== 'separator').map((i) => i.text).slice(2), [
      'Devices', 'Board', 'Open Dashboard', 'Show connection QR code', 'Settings…', 'Launch at startup', 'Quit',
    ]);
    assert.equal(item(en, 'status').text, 'Running · no devices');
    assert.deepEqual((await c.ipc('set_app_locale', { locale: 'VI_vn' })).body, { ok: null });
    assert.equal(item(await tray(c), 'quit').text, 'Thoát');
  });
});

test('an unreadable layout gives an empty, disabled Board submenu', async () => {
  await withTray(async ({ c }) => {
    const boards = item(await tray(c), 'boards');
    assert.deepEqual([boards.enabled, boards.children], [false, []]);
  }, { layoutText: '{"boards": [' });
});

test('pads are listed as they come and go; clicking one disconnects it', async () => {
  await withTray(async ({ c, connect, wsPort }) => {
    await c.ipc('set_app_locale', { locale: 'en' });
    const first = await connect();
    const conn = `127.0.0.1:${first.port}`;
    let t = await eventually(async () => { const s = await tray(c); return item(s, 'status').text === 'Running · 1 device' && s; });
    assert.deepEqual(item(t, 'devices').children.map((i) => [i.id, i.text, i.enabled]),
      [[`dev:${conn}`, 'Disconnect 127.0.0.1', true]]);
    const second = await connect();
    await eventually(async () => item(await tray(c), 'status').text === 'Running · 2 devices');

    assert.deepEqual((await click(c, `dev:${conn}`)).body, { ok: null });
    await first.closed;
    t = await eventually(async () => { const s = await tray(c); return item(s, 'status').text === 'Running · 1 device' && s; });
    assert.equal(item(t, 'devices').children[0].id, `dev:127.0.0.1:${second.port}`);
    await second.close();
    await eventually(async () => child(await tray(c), 'devices', 'dev-none'));
  });
});

test('show, QR and settings bring the window forward; the last two tell the dashboard', async () => {
  await withTray(async ({ c }) => {
    assert.equal((await c.window()).visible, false);
    const events = await c.listen();
    assert.deepEqual((await click(c, 'show')).body, { ok: null });
    const w = await c.window();
    assert.deepEqual([w.visible, w.minimized, w.focused], [true, false, true]);
    await click(c, 'qr');
    await click(c, 'settings');
    await eventually(() => events.events.filter((e) => e.event === 'tray-open').length === 2);
    assert.deepEqual(events.events.filter((e) => e.event === 'tray-open').map((e) => e.payload), ['qr', 'settings']);
    events.close();
  });
});

test('a board item switches the active board; an unknown one is logged and changes nothing', async () => {
  await withTray(async ({ c, dirs }) => {
    await click(c, 'board:b1');
    const t = await eventually(async () => { const s = await tray(c); return child(s, 'boards', 'board:b1').checked && s; });
    assert.equal(child(t, 'boards', 'board:b2').checked, false);
    assert.equal(JSON.parse(readFileSync(join(dirs.appConfig, 'layout.json'), 'utf8')).activeBoardId, 'b1');
    assert.equal((await click(c, 'boards')).body.err !== undefined, true);  // a submenu is not clickable
    // A board that has gone behind the menu's back: the switch fails, the
    // log says so, and the rebuilt menu shows the file as it is.
    const layoutPath = join(dirs.appConfig, 'layout.json');
    writeFileSync(layoutPath, JSON.stringify({ ...LAYOUT, boards: [LAYOUT.boards[1]] }));
    await click(c, 'board:b1');
    await eventually(() => c.stderr.includes('[app] switch board from tray failed: natv.boardNotFound|b1'));
    await eventually(async () => item(await tray(c), 'boards').children.length === 1);
    assert.equal(JSON.parse(readFileSync(layoutPath, 'utf8')).activeBoardId, 'b2');
  });
});

test('the autostart item toggles the entry and keeps it quoted with --hidden', async () => {
  await withTray(async ({ c, dirs }) => {
    const entry = join(dirs.config, 'autostart', 'Velmora.desktop');
    await click(c, 'autostart');
    assert.equal(item(await tray(c), 'autostart').checked, true);
    assert.ok(readFileSync(entry, 'utf8').includes(`\nExec="${BIN}" --hidden\n`));
    await click(c, 'autostart');
    assert.equal(item(await tray(c), 'autostart').checked, false);
    assert.equal(existsSync(entry), false);
  });
});

test('run in background off removes the tray and on brings one back; quit ends with 0', async () => {
  await withTray(async ({ c }) => {
    assert.deepEqual((await c.ipc('set_run_in_background', { enabled: false })).body, { ok: null });
    assert.equal(await tray(c), null);
    assert.deepEqual((await click(c, 'quit')).body, { err: 'there is no tray' });
    assert.equal((await c.window()).visible, true);
    await c.ipc('set_run_in_background', { enabled: true });
    await c.ipc('set_run_in_background', { enabled: true });
    assert.equal((await tray(c)).id, 'main-tray');
    await click(c, 'quit').catch(() => {});
    assert.deepEqual(await c.exited, { code: 0, signal: null });
  });
});

test('the autostart entry is repaired at start', async () => {
  const setup = (dirs) => {
    mkdirSync(join(dirs.config, 'autostart'), { recursive: true });
    writeFileSync(join(dirs.config, 'autostart', 'Velmora.desktop'),
      '[Desktop Entry]\nType=Application\nName=Velmora\nExec=/old/place/velmora --hidden\n');
  };
  await withTray(async ({ c, dirs }) => {
    const entry = join(dirs.config, 'autostart', 'Velmora.desktop');
    await eventually(() => readFileSync(entry, 'utf8').includes(`\nExec="${BIN}" --hidden\n`));
    assert.equal(item(await tray(c), 'autostart').checked, true);
  }, { args: [], setup });
});

test('an entry switched off in place stays off and untouched at start; the item switches it on', async () => {
  const text = '[Desktop Entry]\nType=Application\nName=Velmora\nExec=/old/place/velmora --hidden\nHidden=true\n';
  const setup = (dirs) => {
    mkdirSync(join(dirs.config, 'autostart'), { recursive: true });
    writeFileSync(join(dirs.config, 'autostart', 'Velmora.desktop'), text);
  };
  await withTray(async ({ c, dirs }) => {
    // The session starts once the server listens, long after the start-up repair.
    const entry = join(dirs.config, 'autostart', 'Velmora.desktop');
    assert.equal(readFileSync(entry, 'utf8'), text);
    assert.equal(item(await tray(c), 'autostart').checked, false);
    assert.deepEqual((await c.svc('autostart.isEnabled')).body, { ok: false });
    await click(c, 'autostart');
    assert.equal(item(await tray(c), 'autostart').checked, true);
    assert.ok(readFileSync(entry, 'utf8').includes(`\nExec="${BIN}" --hidden\n`));
  }, { args: [], setup });
});

test('the repair and the autostart item change only the command of an entry the user extended', async () => {
  const entry = (exec, tail = '') => '[Desktop Entry]\nType=Application\nName=Velmora\nComment=Pads at login\n'
    + `Exec=${exec}\nIcon=velmora\nX-GNOME-Autostart-Delay=15\nOnlyShowIn=GNOME;XFCE;\n${tail}`;
  const setup = (dirs) => {
    mkdirSync(join(dirs.config, 'autostart'), { recursive: true });
    writeFileSync(join(dirs.config, 'autostart', 'Velmora.desktop'), entry('/old/place/velmora --hidden'));
  };
  await withTray(async ({ c, dirs }) => {
    const file = join(dirs.config, 'autostart', 'Velmora.desktop');
    const exec = `"${BIN}" --hidden`;
    await eventually(() => readFileSync(file, 'utf8') === entry(exec), { what: 'the repaired entry' });
    await click(c, 'autostart');
    assert.equal(item(await tray(c), 'autostart').checked, false);
    assert.equal(readFileSync(file, 'utf8'), entry(exec, 'Hidden=true\n'));
    await click(c, 'autostart');
    assert.equal(item(await tray(c), 'autostart').checked, true);
    assert.equal(readFileSync(file, 'utf8'), entry(exec, 'Hidden=false\n'));
  }, { args: [], setup });
});

// In a private network namespace (as the tests run here) a dummy interface
// gives the PC a LAN address; elsewhere the machine's own address is used.
function addLanAddress() {
  const ns = (pid) => { try { return readlinkSync(`/proc/${pid}/ns/net`); } catch { return null; } };
  if (ns('self') === null || ns('self') === ns(1)) return null;
  const ip = (...args) => execFileSync('ip', args, { stdio: 'ignore' });
  try {
    ip('link', 'add', 'vl-lan0', 'type', 'dummy');
  } catch {
    return null;
  }
  ip('addr', 'add', '10.213.0.7/24', 'dev', 'vl-lan0');
  ip('link', 'set', 'vl-lan0', 'up');
  ip('route', 'add', 'default', 'dev', 'vl-lan0');
  return { address: '10.213.0.7', remove: () => ip('link', 'del', 'vl-lan0') };
}

test('once the server listens, the address item reads the LAN address and the running port', async () => {
  const lan = addLanAddress();
  try {
    await withTray(async ({ c, wsPort }) => {
      const info = (await c.ipc('get_server_info')).body.ok;
      if (lan) assert.equal(info.ip, lan.address);
      const expected = info.ip ? `${info.ip}:${wsPort}` : 'Chưa có địa chỉ mạng';
      await eventually(async () => item(await tray(c), 'address').text === expected,
        { what: `the address item reading ${expected}` });
    });
  } finally {
    lan?.remove();
  }
});
