// Pad messages as pads send them: ping, the version notices of client_info,
// standby, board and accent changes, the audio claim, and presses, which run
// only when they match a button of the saved layout.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { eventually, withCompanion } from './lib/companion.mjs';

const REFUSED = 'This button does not match the saved layout, so it was not run';
const TOO_OLD = {
  en: 'The app on this device is too old for this Companion. Please update the Velmora app.',
  vi: 'App trên thiết bị này đã quá cũ so với Companion. Hãy cập nhật app Velmora.',
};
const OLDER = {
  en: 'The app on this device is older than this Companion, so some new features will not work. Please update the Velmora app.',
  vi: 'App trên thiết bị này cũ hơn Companion, một số tính năng mới sẽ không chạy. Hãy cập nhật app Velmora.',
};

const stored = (id, extra) => ({ id, label: id, backgroundColor: '#222222', ...extra });
const BUTTONS = {
  go2: stored('go2', { actionType: 'board', boardId: 'b2' }),
  seq: stored('seq', { actionType: 'page', steps: [{ actionType: 'board', boardId: 'b1', delayMs: 0 }] }),
  tpl: stored('tpl', { actionType: 'board', boardId: 'b{value}' }),
};
const LAYOUT = {
  activeBoardId: 'b1',
  boards: [
    { id: 'b1', name: 'Main', buttons: Object.values(BUTTONS) },
    { id: 'b2', name: 'Two', buttons: [] },
    { id: 'b3', name: 'Three', buttons: [] },
  ],
};

// A companion whose layout.json holds LAYOUT (or `layout`, a text); `connect()`
// gives a greeted pad.
function withPads(fn, { layout = JSON.stringify(LAYOUT) } = {}) {
  return withCompanion((session) => fn({ ...session, connect: () => session.connect({ greeting: true }) }),
    { files: { 'layout.json': layout }, listen: true });
}

const isToast = (m) => m.type === 'toast';
const layoutWithActive = (id) => (m) => m.type === 'sync_layout' && m.payload.activeBoardId === id;
const readLayout = (dirs) => readFileSync(join(dirs.appConfig, 'layout.json'), 'utf8');

test('ping is answered with exactly pong; unknown types and messages that answer nobody get nothing', async () => {
  await withPads(async ({ connect }) => {
    const pad = await connect();
    const from = pad.messages.length;
    for (const type of ['Ping', 'nonsense', 'media_control', 'get_now_playing']) {
      pad.sendMessage(type, { action: 'play', reqId: 'r1', buttonId: 'x', name: 'a.mp3', data: '' });
    }
    pad.sendMessage('press');
    // All of them are dropped where they are read: nothing comes before the pong.
    await pad.roundTrip();
    assert.deepEqual(pad.raw.slice(from), ['{"type":"pong","payload":null}']);
    pad.close();
  });
});

test('version notices: too-old every time, older once per address, Vietnamese until English is chosen', async () => {
  await withPads(async ({ c, connect }) => {
    const first = await connect();
    first.sendMessage('client_info', { name: 'Old', platform: 'android' });
    assert.deepEqual((await first.next(isToast)).payload, { error: OLDER.vi, kind: 'info' });
    assert.equal(first.raw.at(-1).indexOf('{"type":"toast","payload":{"error":'), 0);

    const second = await connect();
    second.sendMessage('client_info', { protocol: 3 });
    second.sendMessage('client_info', 'not an object');
    const from = second.messages.length;
    await second.roundTrip();
    assert.equal(second.since(from).filter(isToast).length, 0);

    second.sendMessage('client_info', { protocol: 0, standby: true });
    assert.deepEqual((await second.next(isToast)).payload, { error: TOO_OLD.vi, kind: 'error' });
    assert.deepEqual((await c.ipc('set_app_locale', { locale: 'en-US' })).body, { ok: null });
    second.sendMessage('client_info', { protocol: 0 });
    assert.deepEqual((await second.next(isToast)).payload, { error: TOO_OLD.en, kind: 'error' });

    const clients = await eventually(async () => {
      const list = (await c.ipc('get_clients')).body.ok;
      return list?.some((e) => e.name === 'Old') && list;
    });
    assert.equal(clients.find((e) => e.name === 'Old').platform, 'android');
    first.close();
    second.close();
  });
});

test('a pad in standby receives only layouts; set_board switches, an unknown board is an error toast', async () => {
  await withPads(async ({ dirs, events, connect }) => {
    const active = await connect();
    const sleeper = await connect();
    sleeper.sendMessage('client_info', { protocol: 5, standby: true, name: 'Sleeper' });
    await sleeper.roundTrip();
    assert.equal(sleeper.messages.filter(isToast).length, 0);
    const from = sleeper.messages.length;

    active.sendMessage('set_board', { boardId: 'nowhere' });
    assert.deepEqual((await active.next(isToast)).payload, { error: 'natv.boardNotFound|nowhere', kind: 'error' });
    active.sendMessage('set_board', { boardId: 42 });
    active.sendMessage('set_board', { boardId: 'b3' });
    await active.next(layoutWithActive('b3'));
    await sleeper.next(layoutWithActive('b3'));
    assert.deepEqual(sleeper.since(from).map((m) => m.type), ['sync_layout']);
    assert.equal(JSON.parse(readLayout(dirs)).activeBoardId, 'b3');
    await eventually(() => events.some((e) => e.event === 'board-changed' && e.payload === 'b3'));
    active.close();
    sleeper.close();
  });
});

test('set_accent: a valid colour is stored as sent, invalid ones are refused, no colour clears', async () => {
  await withPads(async ({ dirs, events, connect }) => {
    const pad = await connect();
    pad.sendMessage('set_accent', { color: '#1a2B3c' });
    const synced = await pad.next((m) => m.type === 'sync_layout');
    assert.equal(synced.payload.boards[0].accentColor, '#1a2B3c');
    assert.equal(synced.payload.accentColor, '#1a2B3c');
    assert.equal(JSON.parse(readLayout(dirs)).boards[0].accentColor, '#1a2B3c');
    assert.equal(JSON.parse(readLayout(dirs)).boards[1].accentColor, undefined);
    await eventually(() => events.some((e) => e.event === 'accent-changed' && e.payload === '#1a2B3c'));

    const before = readLayout(dirs);
    for (const color of ['#1a2b3', 'red']) {
      pad.sendMessage('set_accent', { color });
      assert.deepEqual((await pad.next(isToast)).payload, { error: `natv.invalidColor|${color}`, kind: 'error' });
    }
    assert.equal(readLayout(dirs), before);

    pad.sendMessage('set_accent', { color: null });
    const cleared = await pad.next((m) => m.type === 'sync_layout');
    assert.equal(cleared.payload.boards[0].accentColor, null);
    await eventually(() => events.some((e) => e.event === 'accent-changed' && e.payload === ''));
    pad.close();
  });
});

test('set_accent on an unreadable layout.json tells why it cannot be read and writes nothing', async () => {
  const broken = '{"boards": [';
  await withPads(async ({ dirs, events, settleEvents, connect }) => {
    const pad = await connect();
    pad.sendMessage('set_accent', { color: '#123456' });
    assert.deepEqual((await pad.next(isToast)).payload, {
      error: "syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal (at byte 13)",
      kind: 'error',
    });
    await settleEvents();
    assert.equal(readLayout(dirs), broken);
    assert.equal(events.some((e) => e.event === 'accent-changed'), false);
    pad.close();
  }, { layout: broken });
});

test('audio_claim broadcasts the target to every pad; audio_outputs reach the dashboard', async () => {
  await withPads(async ({ c, events, connect }) => {
    const one = await connect();
    const two = await connect();
    one.sendMessage('audio_claim', {});
    one.sendMessage('audio_claim', { clientId: '' });
    one.sendMessage('audio_claim', { clientId: 'phone-1' });
    for (const pad of [one, two]) {
      assert.deepEqual(await pad.next((m) => m.type === 'audio_target'), { type: 'audio_target', payload: { clientId: 'phone-1' } });
    }
    assert.equal(one.messages.filter((m) => m.type === 'audio_target').length, 1);

    one.sendMessage('audio_outputs', { deviceName: 'Tablet', platform: 'ios' });
    const report = { clientId: 'phone-1', deviceName: 'Phone', platform: 'android', outputs: [{ id: 'o1' }] };
    two.sendMessage('audio_outputs', report);
    const changed = await eventually(() => events.find((e) => e.event === 'audio-outputs-changed'));
    assert.deepEqual(changed.payload, [report]);
    assert.deepEqual((await c.ipc('get_audio_outputs')).body, { ok: [report] });
    await eventually(async () => (await c.ipc('get_clients')).body.ok?.some((e) => e.name === 'Tablet'));
    one.close();
    two.close();
  });
});

test('presses run only when they match a stored button', async () => {
  await withPads(async ({ c, dirs, connect }) => {
    const pad = await connect();
    pad.sendMessage('press', BUTTONS.go2);
    await pad.next(layoutWithActive('b2'));
    pad.sendMessage('press', BUTTONS.seq);
    await pad.next(layoutWithActive('b1'));
    pad.sendMessage('press', { ...BUTTONS.tpl, boardId: 'b3' });
    await pad.next(layoutWithActive('b3'));

    const refused = [
      { ...BUTTONS.go2, boardId: 'b1' },
      { ...BUTTONS.go2, actionType: 'shortcut', shortcutValue: 'Ctrl+A' },
      { ...BUTTONS.seq, steps: [{ actionType: 'board', boardId: 'b2' }] },
      { ...BUTTONS.seq, steps: [BUTTONS.seq.steps[0], BUTTONS.seq.steps[0]] },
      { ...BUTTONS.seq, steps: [{ ...BUTTONS.seq.steps[0], delayMs: Number.MAX_SAFE_INTEGER }] },
      { ...BUTTONS.tpl, boardId: 'bx' },
      stored('stranger', { actionType: 'board', boardId: 'b1' }),
    ];
    for (const button of refused) {
      pad.sendMessage('press', button);
      const toast = await pad.next(isToast);
      assert.deepEqual(toast.payload, { buttonId: button.id, error: REFUSED, kind: 'error' }, JSON.stringify(button));
    }
    assert.equal(JSON.parse(readLayout(dirs)).activeBoardId, 'b3');
    await eventually(() => /\[actions\] refused a press: .*stranger/.test(c.stderr));

    const from = pad.messages.length;
    pad.sendMessage('press', { id: 'go2', actionType: 'board', boardId: 'b2' });
    pad.sendMessage('press', JSON.stringify(BUTTONS.go2)); // a button's text is not a button
    pad.sendMessage('press', stored('last', { actionType: 'board', boardId: 'b1' }));
    const last = await pad.next(isToast);
    assert.equal(last.payload.buttonId, 'last');
    // The malformed presses are dropped where they are read, before the refused one
    // starts: nothing of it comes, and the board stays.
    await pad.roundTrip();
    const others = pad.since(from).filter((m) => m.type !== 'pong' && (m.type !== 'toast' || m.payload.buttonId !== 'last'));
    assert.deepEqual(others, []);
    assert.equal(JSON.parse(readLayout(dirs)).activeBoardId, 'b3');
    pad.close();
  });
});

test('get_master_volume is broadcast to every pad', async () => {
  await withPads(async ({ connect }) => {
    const one = await connect();
    const two = await connect();
    one.sendMessage('get_master_volume');
    for (const pad of [one, two]) {
      assert.deepEqual(await pad.next((m) => m.type === 'master_volume'), { type: 'master_volume', payload: { volume: 0.5 } });
    }
    one.close();
    two.close();
  });
});
