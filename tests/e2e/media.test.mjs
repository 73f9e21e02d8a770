// Media control and the pads' audio commands: a pad's "media_control"
// reaching a real MPRIS player (mpv with mpv-mpris) on a session bus of the
// test's own, and the dashboard's audio commands arriving at every pad.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { withCompanion, eventually } from './lib/companion.mjs';
import { SessionBus, startMpv } from './lib/session_bus.mjs';

const COVER = join(fileURLToPath(new URL('.', import.meta.url)), '../fixtures/images/photo.jpg');
// Every port simulated but the media sessions.
const SIM_ALL_BUT_MEDIA = 'input,volume,capture,sound,clipboard,processes,power,autostart,sysinfo';
const TRACKS = [
  { title: 'First Song', artist: 'Ann Artist', album: 'Test Album' },
  { title: 'Second Song', artist: 'Bob Artist', album: 'Test Album' },
];

// A companion that talks to an mpv on a private session bus.
async function withPlayer(t, fn) {
  const bus = await SessionBus.start();
  if (!bus.requireStarted(t)) return bus.stop();
  let player;
  try {
    player = await startMpv(bus, { tracks: TRACKS, cover: COVER });
    await withCompanion((session) => fn({ ...session, bus }), {
      env: { VELMORA_SIM: SIM_ALL_BUT_MEDIA, ...bus.env() },
    });
  } finally {
    player?.stop();
    bus.stop();
  }
}

const title = (bus) => /"xesam:title"\s*variant\s*string "([^"]*)"/.exec(bus.playerProperty('Metadata'))?.[1];

test('media_control reaches the player: play/pause, next and previous', async (t) => {
  await withPlayer(t, async ({ c, bus, connect }) => {
    const pad = await connect({ greeting: true });
    await eventually(() => title(bus) === 'First Song', { what: 'the first track playing' });
    pad.sendMessage('media_control', { action: 'play_pause' });
    await eventually(() => bus.playbackStatus() === 'Paused', { what: 'mpv paused' });
    pad.sendMessage('media_control', { action: 'play_pause' });
    await eventually(() => bus.playbackStatus() === 'Playing', { what: 'mpv playing again' });
    pad.sendMessage('media_control', { action: 'next' });
    await eventually(() => title(bus) === 'Second Song', { what: 'the next track' });
    pad.sendMessage('media_control', { action: 'prev' });
    await eventually(() => title(bus) === 'First Song', { what: 'the previous track' });
    // An action that no session command or media key covers is logged.
    pad.sendMessage('media_control', { action: 'stop' });
    await eventually(() => c.stderr.includes('[media] control stop failed: Unsupported media key: stop\n'),
      { what: 'the warning' });
    assert.equal(bus.playbackStatus(), 'Playing');
    await pad.close();
  });
});

test("the dashboard's audio commands arrive at every pad as given", async () => {
  await withCompanion(async ({ c, connect }) => {
    const pads = [await connect({ greeting: true }), await connect({ greeting: true })];
    const cases = [
      ['set_audio_output', { clientId: 'pad-a', outputId: 'speaker' },
        { type: 'set_audio_output', payload: { clientId: 'pad-a', outputId: 'speaker' } }],
      ['set_audio_target', { clientId: '' }, { type: 'audio_target', payload: { clientId: '' } }],
      ['set_audio_volume', { clientId: 'pad-a', volume: 5 },
        { type: 'set_audio_volume', payload: { clientId: 'pad-a', volume: 3 } }],
      ['set_audio_volume', { clientId: 'pad-a', volume: -1 },
        { type: 'set_audio_volume', payload: { clientId: 'pad-a', volume: 0 } }],
      ['set_audio_volume', { clientId: 'pad-a', volume: 1.5, sync: null, boost: null },
        { type: 'set_audio_volume', payload: { clientId: 'pad-a', volume: 1.5 } }],
      ['set_audio_volume', { clientId: 'pad-b', sync: true, boost: false },
        { type: 'set_audio_volume', payload: { boost: false, clientId: 'pad-b', sync: true } }],
    ];
    for (const [command, args, expected] of cases) {
      const reply = await c.ipc(command, args);
      assert.deepEqual(reply.body, { ok: null }, command);
      for (const pad of pads) assert.deepEqual(await pad.next((m) => m.type === expected.type), expected, command);
    }
    // Refused by the command layer: nothing is broadcast (the next message is the marker's).
    for (const [command, args] of [['set_audio_volume', { volume: 1 }], ['set_audio_output', { clientId: 'x' }],
      ['set_audio_target', { clientId: 3 }]]) {
      const reply = await c.ipc(command, args);
      assert.match(reply.body.err, /^invalid args `(clientId|outputId)` for command `\w+`/, command);
      await c.ipc('set_audio_target', { clientId: 'marker' });
      const next = await pads[0].next((m) => ['set_audio_volume', 'set_audio_output', 'audio_target'].includes(m.type));
      assert.deepEqual(next, { type: 'audio_target', payload: { clientId: 'marker' } }, command);
    }
    await Promise.all(pads.map((pad) => pad.close()));
  });
});
