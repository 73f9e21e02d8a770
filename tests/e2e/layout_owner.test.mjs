// layout.json has one owner: changes from pads and the dashboard at the same
// moment lose nothing to each other and reach the pads in the order they were
// saved; readers do not open an unchanged file, and a hand edit is seen at
// the next read; a save whose rename went through stands.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, readFileSync, statSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { BIN, eventually, prerequisite, withCompanion } from './lib/companion.mjs';

const readLayout = (dirs) => JSON.parse(readFileSync(join(dirs.appConfig, 'layout.json'), 'utf8'));
const layouts = (pad) => pad.messages.filter((m) => m.type === 'sync_layout').map((m) => m.payload);
const isToastFor = (id) => (m) => m.type === 'toast' && m.payload.buttonId === id;

const BOARDS = ['b0', 'b1', 'b2', 'b3'];
const board = (id) => ({ id, name: id, pages: [{ buttons: [], id: 'page_1' }] });
// What the dashboard saves: already in the normalised form, with its own
// board "bd" active (one the pads never pick) and a marker of the save.
function dashboardLayout(marker) {
  const boards = [...BOARDS, 'bd'].map(board);
  return {
    accentColor: null, activeBoardId: 'bd', boards, buttons: [], cols: 3, iconData: { marker },
    pages: boards.at(-1).pages, rows: 3, theme: null,
  };
}

// One step of the layouts a pad received: a dashboard save (its document as
// sent), a board switch (nothing else changed) or an accent (only the active
// board's). Anything else is a change that undid another.
function stepBetween(prev, next, dashboardSaves) {
  const active = next.boards.find((b) => b.id === next.activeBoardId);
  assert.equal(next.accentColor, active.accentColor ?? null, 'the mirror follows the active board');
  assert.deepEqual(next.pages, active.pages);
  if (next.iconData.marker !== prev.iconData.marker) {
    assert.deepEqual(next, dashboardSaves.get(next.iconData.marker));
    return { kind: 'save' };
  }
  const plain = (d) => d.boards.map(({ accentColor, ...rest }) => rest);
  assert.deepEqual(plain(next), plain(prev));
  const changed = next.boards.map((b, i) => i).filter((i) => (next.boards[i].accentColor ?? null) !== (prev.boards[i].accentColor ?? null));
  if (next.activeBoardId !== prev.activeBoardId) {
    assert.deepEqual(changed, [], `a board switch to ${next.activeBoardId} changed an accent`);
    return { kind: 'board', id: next.activeBoardId };
  }
  assert.deepEqual(changed, [next.boards.indexOf(active)], 'an accent change touched only the active board');
  return { kind: 'accent', color: active.accentColor };
}

test('two pads changing board and accent at once while the dashboard saves lose nothing', async () => {
  const dashboardSaves = new Map([[0, dashboardLayout(0)]]);
  await withCompanion(async ({ c, dirs, connect }) => {
    const [boards, accents, watcher] = await Promise.all([1, 2, 3].map(() => connect({ greeting: true })));
    const rounds = 200;
    const answered = (pad, from, pred) => eventually(() => layouts(pad).slice(from).some(pred), { what: 'an answer' });
    for (let i = 0; i < rounds; i += 1) {
      const target = BOARDS[i % BOARDS.length];
      const color = `#${i.toString(16).padStart(6, '0')}`;
      const [fromBoards, fromAccents] = [layouts(boards).length, layouts(accents).length];
      boards.sendMessage('set_board', { boardId: target });
      accents.sendMessage('set_accent', { color });
      let saving;
      if (i % 10 === 5) {
        dashboardSaves.set(i, dashboardLayout(i));
        saving = c.ipc('save_layout_config', { layout: dashboardLayout(i) });
      }
      await answered(boards, fromBoards, (l) => l.activeBoardId === target);
      await answered(accents, fromAccents, (l) => l.boards.some((b) => b.accentColor === color));
      if (saving) assert.deepEqual((await saving).body, { ok: null });
    }
    // Every pad's last layout is the file; the watcher saw every change once,
    // each on top of the one before.
    const file = readLayout(dirs);
    for (const pad of [boards, accents, watcher]) {
      await eventually(() => JSON.stringify(layouts(pad).at(-1)) === JSON.stringify(file), { what: 'the last layout' });
    }
    const seen = layouts(watcher);
    const steps = seen.slice(1).map((next, i) => stepBetween(seen[i], next, dashboardSaves));
    assert.equal(steps.filter((s) => s.kind === 'board').length, rounds);
    assert.equal(steps.filter((s) => s.kind === 'accent').length, rounds);
    assert.equal(steps.filter((s) => s.kind === 'save').length, rounds / 10);
    for (const pad of [boards, accents, watcher]) pad.close();
  }, { files: { 'layout.json': JSON.stringify(dashboardLayout(0)) } });
});

// A save hands its "sync_layout" bytes to the next greeting only when they
// are the file's layout as a fresh read gives it (normalised).
test('a pad greeted right after a save gets the layout a fresh read of the file gives', async () => {
  await withCompanion(async ({ c, dirs, connect }) => {
    const pad = await connect({ greeting: true });
    const legacy = { buttons: [{ id: 'x' }], cols: 2, rows: 2 };
    assert.deepEqual((await c.ipc('save_layout_config', { layout: legacy })).body, { ok: null });
    await eventually(() => layouts(pad).some((l) => !l.boards && l.buttons[0].id === 'x'), { what: 'the save as sent' });
    assert.deepEqual(readLayout(dirs), legacy);
    const afterSave = await connect({ greeting: true });
    const greeted = layouts(afterSave)[0];
    assert.deepEqual(greeted.boards.map((b) => b.id), ['board_1']);
    assert.deepEqual(greeted.buttons, legacy.buttons);

    pad.sendMessage('set_accent', { color: '#123456' });
    await eventually(() => layouts(pad).some((l) => l.accentColor === '#123456'), { what: 'the accent' });
    const afterAccent = await connect({ greeting: true });
    assert.deepEqual(layouts(afterAccent)[0], readLayout(dirs));
    assert.deepEqual(layouts(afterAccent)[0], layouts(pad).at(-1));
    for (const p of [pad, afterSave, afterAccent]) p.close();
  });
});

// The companion's opens of files, as strace sees them.
async function traceOpens(pid, file) {
  const child = spawn('strace', ['-f', '-qq', '-e', 'trace=open,openat', '-e', 'signal=none', '-o', file, '-p', String(pid)],
    { stdio: 'ignore' });
  const exited = new Promise((resolve) => child.on('exit', resolve));
  const opensOf = (name) => (existsSync(file) ? readFileSync(file, 'utf8') : '').split('\n')
    .filter((line) => line.includes(`/${name}"`)).length;
  return { opensOf, stop: async () => { child.kill('SIGINT'); await exited; } };
}

const hasStrace = spawn('strace', ['-V']).on('error', () => {}).pid !== undefined;
const needStrace = prerequisite(hasStrace, 'strace is not installed');

test('a press, a greeting and a tray rebuild do not open an unchanged layout.json; a hand edit is seen by the next ones', needStrace.options, async () => {
  needStrace.check();
  const button = (id) => ({ id, label: 'Mac', backgroundColor: '#111111', actionType: 'apple_shortcut', commandValue: 'x' });
  const layoutWith = (id) => JSON.stringify({ activeBoardId: 'b1', boards: [{ id: 'b1', name: 'One', buttons: [button(id)] }] });
  await withCompanion(async ({ c, dirs, connect }) => {
    const trace = await traceOpens(c.child.pid, join(dirs.root, 'trace'));
    try {
      // Attached once the companion's own reads of server.json show.
      await eventually(async () => { await c.ipc('get_server_config'); return trace.opensOf('server.json') > 0; },
        { what: 'strace attached' });
      assert.deepEqual((await c.ipc('set_app_locale', { locale: 'en' })).body, { ok: null });
      const pad = await connect({ greeting: true });
      const press = async (id) => {
        pad.sendMessage('press', button(id));
        return (await pad.next(isToastFor(id))).payload.error;
      };
      const opens = () => trace.opensOf('layout.json');
      // A file changed moments before a read is read again until it holds still.
      await eventually(async () => { const before = opens(); await press('a1'); return opens() === before; },
        { what: 'layout.json settled' });

      const before = opens();
      for (let i = 0; i < 20; i += 1) assert.equal(await press('a1'), 'natv.appleShortcutMacOnly|');
      const greeted = [];
      for (let i = 0; i < 3; i += 1) {
        greeted.push(await connect({ greeting: true }));
        await eventually(async () => {
          const tray = (await c.get('/__vl/test/tray')).body.ok;
          return tray.items.find((item) => item.id === 'status').text.includes(`${i + 2} devices`);
        }, { what: 'the tray rebuilt for the new pad' });
      }
      assert.deepEqual(greeted.map((g) => layouts(g)[0].boards[0].buttons[0].id), ['a1', 'a1', 'a1']);
      assert.equal(opens(), before, 'layout.json opened although unchanged');

      // A hand edit of the same size and time stamp.
      const file = join(dirs.appConfig, 'layout.json');
      const { mtime } = statSync(file);
      writeFileSync(file, layoutWith('a2'));
      utimesSync(file, mtime, mtime);
      assert.equal(await press('a2'), 'natv.appleShortcutMacOnly|');
      assert.equal(await press('a1'), 'This button does not match the saved layout, so it was not run');
      const late = await connect({ greeting: true });
      assert.equal(layouts(late)[0].boards[0].buttons[0].id, 'a2');
      assert.ok(opens() > before);
      for (const p of [pad, late, ...greeted]) p.close();
    } finally {
      await trace.stop();
    }
  }, { files: { 'layout.json': layoutWith('a1') } });
});

test('a save whose rename went through stands when the folder cannot be synced after it', async () => {
  // Root without the right to override file modes, in a folder it may enter
  // and write but not open: the rename works, the sync of the folder fails.
  const dropped = '--bounding-set=-dac_override,-dac_read_search';
  const layout = { ...dashboardLayout(7) };
  await withCompanion(async ({ c, dirs, connect }) => {
    const pad = await connect({ greeting: true });
    const from = layouts(pad).length;
    assert.deepEqual((await c.ipc('save_layout_config', { layout })).body, { ok: null });
    assert.deepEqual(readLayout(dirs), layout);
    await eventually(() => layouts(pad).slice(from).some((l) => l.iconData?.marker === 7), { what: 'sync_layout' });
    await eventually(() => c.stderr.includes('[app] layout.json is written, but its folder could not be synced: Permission denied (os error 13)'));
    const config = { wsPort: 9123, webEnabled: false, webPort: 8090 };
    assert.deepEqual((await c.ipc('save_server_config', { config })).body, { ok: null });
    assert.deepEqual(JSON.parse(readFileSync(join(dirs.appConfig, 'server.json'), 'utf8')), config);
    pad.close();
  }, {
    args: [dropped, BIN],
    setup: (dirs) => { chmodSync(dirs.appConfig, 0o300); return { program: 'setpriv' }; },
  });
});
