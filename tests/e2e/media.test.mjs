// Media control and the pads' audio commands: a pad's "media_control"
// reaching a real MPRIS player (mpv with mpv-mpris) on a session bus of the
// test's own, and the dashboard's audio commands arriving at every pad. The
// feeds that run while a relay session holds the capture: what that player
// plays, as "now_playing", and the master volume of a PulseAudio daemon of
// the test's own, as "pc_volume".
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { withCompanion, eventually } from './lib/companion.mjs';
import { SessionBus, startMpv } from './lib/session_bus.mjs';
import { PulseDaemon, SINK } from './lib/pulse.mjs';
import { relayLayout } from './lib/relay.mjs';
import { relayClient } from './lib/relay_client.mjs';

const IMAGES = join(fileURLToPath(new URL('.', import.meta.url)), '../fixtures/images');
const COVER = join(IMAGES, 'photo.jpg');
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

// Streaming: a layout with a relay button, and a monitor button whose metric
// samples (one a second) are the test's clock for "nothing came meanwhile".
const STREAMING_FILES = {
  'layout.json': JSON.stringify({
    ...relayLayout({ relay: true }),
    buttons: [{
      id: 'm', label: 'm', backgroundColor: '#000', buttonKind: 'monitor', monitorConfig: { metric: 'cpu', intervalMs: 1000 },
    }],
  }),
};
// Every port simulated but the media sessions, the master volume and the capture.
const SIM_BUT_STREAMING = 'input,sound,clipboard,processes,power,autostart,sysinfo';
const COVERED_TRACKS = [
  { ...TRACKS[0], cover: COVER },
  { ...TRACKS[1], cover: join(IMAGES, 'pixels.png') },
];

// A companion whose relay captures from a PulseAudio daemon of the test's
// own (also the master volume), with mpv (when `tracks` are given) on a
// private session bus. The capture's record streams on that daemon show
// whether a relay session holds the capture.
async function withStreaming(t, { tracks }, fn) {
  const bus = await SessionBus.start();
  const pulse = await PulseDaemon.start();
  let player;
  try {
    if (!bus.requireStarted(t) || !pulse.requireStarted(t)) return;
    if (tracks) player = await startMpv(bus, { tracks });
    await withCompanion(async (session) => {
      await eventually(() => session.c.stderr.includes('[audio] listening on tcp://0.0.0.0:8091\n'), { what: 'relay listening' });
      const capturing = () => pulse.sourceOutputs() > 0;
      await fn({ ...session, bus, pulse, player, capturing });
    }, {
      files: STREAMING_FILES,
      env: { VELMORA_SIM: SIM_BUT_STREAMING, PULSE_SERVER: pulse.server, ...bus.env() },
    });
  } finally {
    player?.stop();
    pulse.stop();
    bus.stop();
  }
}

// Waits for `n` more metric samples (one a second).
const seconds = (pad, n) => {
  const from = pad.metrics.length;
  return eventually(() => pad.metrics.length >= from + n, { timeoutMs: n * 1000 + 5000, what: `${n} metric samples` });
};

// A relay session that holds the capture until closed.
async function holdCapture(capturing) {
  const relay = await relayClient();
  await relay.started();
  assert.equal(relay.error, null);
  await eventually(capturing, { what: 'the capture recording' });
  return relay;
}

// Ends the session; once the capture has stopped and a second has passed
// (a poll under way then is over), the pad's messages of `type` so far.
async function releaseCapture(relay, capturing, pad, type) {
  await relay.close();
  await eventually(() => !capturing(), { what: 'the capture stopped' });
  await seconds(pad, 1);
  return pad.messages.filter((m) => m.type === type).length;
}

const isNowPlaying = (m) => m.type === 'now_playing';
const picture = (file) => readFileSync(file).toString('base64');
const withoutPicture = ({ artwork, ...rest }) => rest;

test('now playing: the current track with its cover once, heartbeats without it, each change, and nothing without a relay session', async (t) => {
  await withStreaming(t, { tracks: COVERED_TRACKS }, async ({ connect, bus, player, capturing }) => {
    const pad = await connect({ greeting: true });
    const nowPlaying = () => pad.messages.filter(isNowPlaying).length;
    const control = async (action) => {
      pad.sendMessage('media_control', { action });
      return (await pad.next(isNowPlaying, { what: `now playing after ${action}` })).payload;
    };

    // No relay session: a request gives nothing.
    pad.sendMessage('get_now_playing');
    await seconds(pad, 3);
    assert.equal(nowPlaying(), 0);

    // A session: the track at once, with its cover.
    let relay = await holdCapture(capturing);
    const first = (await pad.next(isNowPlaying, { what: 'now playing' })).payload;
    const sentAt = Date.now();
    assert.match(first.artworkId, /^[0-9a-f]{16}$/);
    assert.deepEqual(first, {
      title: 'First Song', artist: 'Ann Artist', album: 'Test Album', playing: true,
      artworkId: first.artworkId, artwork: picture(COVER),
    });
    assert.deepEqual(Object.keys(first), ['album', 'artist', 'artwork', 'artworkId', 'playing', 'title']);
    // Unchanged: again on the tenth poll (1.5 s apart), without the picture.
    const heartbeat = (await pad.next(isNowPlaying, { timeoutMs: 25000, what: 'the heartbeat' })).payload;
    assert.ok(Date.now() - sentAt >= 12000, `heartbeat after ${Date.now() - sentAt} ms`);
    assert.deepEqual(heartbeat, withoutPicture(first));

    // Pausing changes only playing; the picture stays at home.
    assert.deepEqual(await control('play_pause'), { ...withoutPicture(first), playing: false });
    assert.deepEqual(await control('play_pause'), withoutPicture(first));
    // The next track has a cover of its own: sent once, with a new id.
    const second = await control('next');
    assert.deepEqual(withoutPicture(second), {
      title: 'Second Song', artist: 'Bob Artist', album: 'Test Album', playing: true, artworkId: second.artworkId,
    });
    assert.equal(second.artwork, picture(COVERED_TRACKS[1].cover));
    assert.notEqual(second.artworkId, first.artworkId);
    // A pad that asks gets the picture again, unchanged as it is.
    pad.sendMessage('get_now_playing');
    assert.deepEqual((await pad.next(isNowPlaying, { what: 'the requested refresh' })).payload, second);

    // The session ends: no more messages, whatever the player does or a pad asks.
    const sent = await releaseCapture(relay, capturing, pad, 'now_playing');
    pad.sendMessage('media_control', { action: 'next' });
    await eventually(() => /"xesam:title"\s*variant\s*string "First Song"/.test(bus.playerProperty('Metadata')),
      { what: 'the player back at the first track' });
    pad.sendMessage('get_now_playing');
    await seconds(pad, 3);
    assert.equal(nowPlaying(), sent);

    // The next session starts afresh: the track at once, with its cover.
    relay = await holdCapture(capturing);
    assert.deepEqual((await pad.next(isNowPlaying, { what: 'now playing again' })).payload, first);
    // The player goes away: nothing is playing.
    player.stop();
    assert.deepEqual((await pad.next(isNowPlaying, { what: 'nothing playing' })).payload,
      { title: '', artist: '', album: '', playing: false });
    await relay.close();
    await pad.close();
  });
});

test('pc_volume: the master volume on a relay session start, on each change, and unchanged about every 4.2 s; nothing without a session', async (t) => {
  await withStreaming(t, {}, async ({ c, connect, pulse, capturing }) => {
    const pad = await connect({ greeting: true });
    const isPcVolume = (m) => m.type === 'pc_volume';
    const next = async (what) => (await pad.next(isPcVolume, { what })).payload;
    const supported = async () => (await c.ipc('pc_volume_supported')).body.ok;

    // No relay session: no reports, however the volume changes, and no volume known.
    pulse.pactl('set-sink-volume', SINK, '50%');
    await seconds(pad, 3);
    assert.equal(pad.messages.filter(isPcVolume).length, 0);
    assert.equal(await supported(), false);

    const relay = await holdCapture(capturing);
    assert.deepEqual(await next('the volume at the start'), { muted: false, volume: 0.5 });
    assert.equal(await supported(), true);
    pulse.pactl('set-sink-volume', SINK, '25%');
    assert.deepEqual(await next('the new volume'), { muted: false, volume: 0.25 });
    pulse.pactl('set-sink-mute', SINK, '1');
    const muted = await next('the mute');
    const mutedAt = Date.now();
    assert.deepEqual(muted, { muted: true, volume: 0.25 });
    // Unchanged: again on the sixth 700 ms tick.
    assert.deepEqual(await next('the repeat'), muted);
    assert.ok(Date.now() - mutedAt >= 3000, `repeated after ${Date.now() - mutedAt} ms`);

    const sent = await releaseCapture(relay, capturing, pad, 'pc_volume');
    pulse.pactl('set-sink-mute', SINK, '0');
    pulse.pactl('set-sink-volume', SINK, '75%');
    await seconds(pad, 3);
    assert.equal(pad.messages.filter(isPcVolume).length, sent);
    assert.equal(await supported(), false);
    await pad.close();
  });
});
