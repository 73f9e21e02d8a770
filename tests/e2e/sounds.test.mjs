// Sound buttons and sound uploads from pads: uploads stored in the sounds
// folder with the earlier ones removed and the dashboard told; sounds played
// through GStreamer into a PulseAudio daemon of the test's own, heard on the
// sink's monitor.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, mkdirSync, readdirSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { withCompanion, eventually } from './lib/companion.mjs';
import { PulseDaemon, toneWav } from './lib/pulse.mjs';

const stored = (id, extra) => ({ id, label: id, backgroundColor: '#222222', ...extra });
const layoutOf = (buttons) => JSON.stringify({ activeBoardId: 'b1', boards: [{ id: 'b1', name: 'Main', buttons }] });
const sounds = (dirs) => join(dirs.appConfig, 'sounds');
const toasts = (pad) => pad.messages.filter((m) => m.type === 'toast').map((m) => m.payload);

test('an upload from a pad is stored, replaces the earlier ones, reaches the dashboard and previews', async () => {
  await withCompanion(async ({ c, dirs, connect, events }) => {
    const pad = await connect({ greeting: true });
    const data = toneWav(0.05).toString('base64');
    pad.sendMessage('sound_upload', { buttonId: 'btn_3', name: 'Bell.WAV', data });
    const imported = await eventually(() => events.find((e) => e.event === 'sound-imported'), { what: 'sound-imported' });
    const { path } = imported.payload;
    assert.equal(imported.payload.buttonId, 'btn_3');
    assert.match(path, new RegExp(`^${sounds(dirs)}/btn_3-\\d+\\.wav$`));
    assert.equal(readFileSync(path).toString('base64'), data);
    assert.deepEqual(readdirSync(sounds(dirs)).sort(), [path.split('/').pop(), 'btn_3-x.mp3', 'btn_30-1.mp3'].sort());
    await eventually(() => c.stderr.includes(`[sound] simulated open ${path} as velmora1\n`), { what: 'the preview' });
    await pad.roundTrip();
    assert.deepEqual(toasts(pad), []);
    await pad.close();
  }, {
    listen: true,
    files: { 'layout.json': layoutOf([stored('btn_3', { actionType: 'sound' })]) },
    setup: (dirs) => {
      mkdirSync(sounds(dirs), { recursive: true });
      for (const name of ['btn_3-100.mp3', 'btn_3-5', 'btn_3-x.mp3', 'btn_30-1.mp3']) writeFileSync(join(sounds(dirs), name), 'old');
    },
  });
});

test('buttons whose ids differ only in dropped characters keep their own sounds', async () => {
  await withCompanion(async ({ dirs, connect, events }) => {
    const pad = await connect({ greeting: true });
    const imported = async (buttonId, name) => {
      const from = events.length;
      pad.sendMessage('sound_upload', { buttonId, name, data: Buffer.from(`${buttonId} sound`).toString('base64') });
      const e = await eventually(() => events.slice(from).find((v) => v.event === 'sound-imported'), { what: buttonId });
      assert.equal(e.payload.buttonId, buttonId);
      return e.payload.path;
    };
    // Each id in turn, twice: the second upload of an id replaces its first,
    // and never the sound of another.
    const ids = ['s1', 's.1', 's 1', 'old.id'];
    const first = {};
    for (const id of ids) first[id] = await imported(id, 'a.mp3');
    const last = {};
    for (const id of ids) last[id] = await imported(id, 'b.ogg');
    for (const id of ids) {
      assert.equal(readFileSync(last[id], 'utf8'), `${id} sound`, id);
      assert.ok(!existsSync(first[id]), `${id}: the earlier upload is gone`);
    }
    // A file of the earlier naming, which both "old.id" and "oldid" would
    // have used, is left alone.
    assert.deepEqual(readdirSync(sounds(dirs)).sort(), [...Object.values(last).map((p) => p.split('/').pop()), 'oldid-100.mp3'].sort());
    await pad.close();
  }, {
    listen: true,
    files: { 'layout.json': layoutOf(['s1', 's.1', 's 1', 'old.id'].map((id) => stored(id, { actionType: 'sound' }))) },
    setup: (dirs) => {
      mkdirSync(sounds(dirs), { recursive: true });
      writeFileSync(join(sounds(dirs), 'oldid-100.mp3'), 'old');
    },
  });
});

test('a refused upload is a toast to every pad and writes nothing', async () => {
  await withCompanion(async ({ dirs, connect, events, settleEvents }) => {
    const pad = await connect({ greeting: true });
    const other = await connect({ greeting: true });
    const cases = [
      [{ buttonId: 'key', name: 'a.mp3', data: 'QUJD' }, 'Sound upload is not for a sound button'],
      [{ buttonId: 'nothing-here', name: 'a.mp3', data: 'QUJD' }, 'Sound upload is not for a sound button'],
      [{ buttonId: 'snd', name: 'a.txt', data: 'QUJD' }, 'Unsupported sound file type'],
      [{ buttonId: 'snd', name: 'a.ogg', data: 'QUJD=' }, 'Sound upload is not valid base64'],
      [{ buttonId: 'snd', name: 'a.ogg', data: 'A'.repeat(11184813) }, 'Sound file is too large (max 8 MB)'],
      [{ buttonId: 'snd', name: 'a.ogg' }, 'Sound file is empty'],
      [{ buttonId: '/../', name: 'a.ogg', data: 'QUJD' }, 'Sound upload has no button id'],
    ];
    for (const [payload, error] of cases) {
      pad.sendMessage('sound_upload', payload);
      const expected = { buttonId: payload.buttonId, error, kind: 'error' };
      assert.deepEqual((await pad.next((m) => m.type === 'toast')).payload, expected);
      assert.deepEqual((await other.next((m) => m.type === 'toast')).payload, expected);
    }
    await settleEvents();
    assert.ok(!existsSync(sounds(dirs)));
    assert.equal(events.filter((e) => e.event === 'sound-imported').length, 0);
    await pad.close();
    await other.close();
  }, {
    listen: true,
    files: {
      'layout.json': layoutOf([stored('snd', { actionType: 'sound' }), stored('key', { actionType: 'shortcut', shortcutValue: 'a' })]),
    },
  });
});

test('pressed sound buttons play into the sound server, overlapping; an undecodable file fails to open', async (t) => {
  const pulse = await PulseDaemon.start();
  try {
    if (!pulse.requireStarted(t)) return;
    const tone = (dirs) => stored('tone', { actionType: 'sound', appPath: join(dirs.root, 'tone.wav') });
    const noise = (dirs) => stored('noise', { actionType: 'sound', appPath: join(dirs.root, 'noise.mp3') });
    await withCompanion(async ({ dirs, connect, events }) => {
      const pad = await connect({ greeting: true });
      const recording = pulse.record();
      try {
        // Two presses in a row: both sounds play at once.
        pad.sendMessage('press', tone(dirs));
        pad.sendMessage('press', tone(dirs));
        await eventually(() => pulse.sinkInputs() >= 2, { what: 'two sounds playing at once' });
        await eventually(() => recording.peak() > 8000, { what: 'the tone on the monitor' });
      } finally {
        recording.stop();
      }
      pad.sendMessage('press', noise(dirs));
      const failed = await eventually(() => events.find((e) => e.event === 'action-error'), { what: 'action-error' });
      assert.equal(failed.payload.buttonId, 'noise');
      assert.match(failed.payload.error, /^Could not open sound file \(GStreamer error \d+\)$/);
      assert.deepEqual((await pad.next((m) => m.type === 'toast')).payload, failed.payload);
      await pad.close();
    }, {
      listen: true,
      env: { VELMORA_SIM: 'input,volume,capture,media,clipboard,processes,power,autostart', PULSE_SERVER: pulse.server },
      setup: (dirs) => {
        writeFileSync(join(dirs.root, 'tone.wav'), toneWav(1.5));
        writeFileSync(join(dirs.root, 'noise.mp3'), Buffer.alloc(4096, 0x5a));
        writeFileSync(join(dirs.appConfig, 'layout.json'), layoutOf([tone(dirs), noise(dirs)]));
      },
    });
  } finally {
    pulse.stop();
  }
});
