// "media" buttons act as the keys do on Windows, whatever the desktop does
// with media keys: on a plain X server (Xvfb with openbox, which handles no
// media key) the volume buttons change a real sound server's volume and
// every pad hears "master_volume"; Play/Pause reaches a real MPRIS player
// (mpv with mpv-mpris) on a session bus of the test's own.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { withCompanion, eventually } from './lib/companion.mjs';
import { startDesktop } from './lib/desktop.mjs';
import { SessionBus, startMpv } from './lib/session_bus.mjs';
import { PulseDaemon, SINK } from './lib/pulse.mjs';

const press = (c, mediaAction) => c.ipc('execute_button_action', { button: { id: `media-${mediaAction}`, label: mediaAction, backgroundColor: '#334155', actionType: 'media', mediaAction } });
const volumeOf = (pulse) => Number(/(\d+)%/.exec(pulse.pactl('get-sink-volume', SINK))?.[1]);
const mutedOf = (pulse) => pulse.pactl('get-sink-mute', SINK).includes('yes');

test('volume buttons on a desktop without a media-key handler: 2 % up and down, mute toggled, every pad told', async (t) => {
  const pulse = await PulseDaemon.start();
  let desktop;
  try {
    if (!pulse.requireStarted(t)) return;
    desktop = await startDesktop();
    pulse.pactl('set-sink-volume', SINK, '50%');
    await withCompanion(async ({ c, connect }) => {
      const pads = [await connect({ greeting: true }), await connect({ greeting: true })];
      const told = (volume) => Promise.all(pads.map((pad) => pad.next((m) => m.type === 'master_volume'
        && Math.abs(m.payload.volume - volume) < 1e-4, { what: `master_volume ${volume}` })));
      const steps = [
        ['volume_up', 52, false], ['volume_up', 54, false], ['volume_down', 52, false],
        ['mute', 52, true], ['mute', 52, false],
      ];
      for (const [action, percent, muted] of steps) {
        assert.deepEqual((await press(c, action)).body, { ok: null }, action);
        assert.equal(volumeOf(pulse), percent, `${action}: pactl's volume`);
        assert.equal(mutedOf(pulse), muted, `${action}: pactl's mute`);
        await told(percent / 100);
      }
      // At the ends the level stays within 0..1.
      pulse.pactl('set-sink-volume', SINK, '99%');
      await press(c, 'volume_up');
      assert.equal(volumeOf(pulse), 100);
    }, {
      listen: true,
      env: { VELMORA_SIM: 'media,capture,sound,clipboard,processes,power,autostart,sysinfo', PULSE_SERVER: pulse.server, ...desktop.env },
    });
  } finally {
    await desktop?.stop();
    pulse.stop();
  }
});

test('the Play/Pause button steers the current player on the session bus', async (t) => {
  const bus = await SessionBus.start();
  if (!bus.requireStarted(t)) return bus.stop();
  let player;
  try {
    player = await startMpv(bus, { tracks: [{ title: 'One', artist: 'A', album: 'B' }, { title: 'Two', artist: 'A', album: 'B' }] });
    await withCompanion(async ({ c }) => {
      assert.deepEqual((await press(c, 'play_pause')).body, { ok: null });
      await eventually(() => bus.playbackStatus() === 'Paused', { what: 'mpv paused' });
      assert.deepEqual((await press(c, 'play_pause')).body, { ok: null });
      await eventually(() => bus.playbackStatus() === 'Playing', { what: 'mpv playing again' });
    }, { env: { VELMORA_SIM: 'input,volume,capture,sound,clipboard,processes,power,autostart,sysinfo', ...bus.env() } });
  } finally {
    player?.stop();
    bus.stop();
  }
});

test('a session bus that appears after the companion started is used without a restart', async (t) => {
  const bus = SessionBus.prepare();
  let player;
  try {
    await withCompanion(async ({ c }) => {
      await eventually(() => c.stderr.includes('[media] no session bus: '), { what: 'the missing bus logged' });
      await bus.launch();
      if (!bus.requireStarted(t)) return;
      player = await startMpv(bus, { tracks: [{ title: 'One', artist: 'A', album: 'B' }] });
      assert.deepEqual((await press(c, 'play_pause')).body, { ok: null });
      await eventually(() => bus.playbackStatus() === 'Paused', { what: 'mpv paused' });
      assert.ok(c.stderr.includes('[media] the session bus is there now\n'));
      assert.equal(c.stderr.split('[media] no session bus: ').length, 2, 'the warning once');
    }, { env: { VELMORA_SIM: 'input,volume,capture,sound,clipboard,processes,power,autostart,sysinfo', ...bus.env() } });
  } finally {
    player?.stop();
    bus.stop();
  }
});
