// The companion against a real sound server of the test's own, PulseAudio
// and PipeWire's Pulse server in turn, with players of the test's own tones
// (paplay): the relay's stream is the mix the user hears, lined up in time
// like the sink's own (recorded with parec from the sink's monitor).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { eventually, withCompanion } from './lib/companion.mjs';
import { relayLayout } from './lib/relay.mjs';
import { PulseDaemon, SOUND_SERVERS, toneWav } from './lib/pulse.mjs';
import { hello, relayClient, toneLevels } from './lib/relay_client.mjs';

const files = {
  'layout.json': JSON.stringify(relayLayout({ relay: true })),
  'app_prefs.json': JSON.stringify({ audioNormalize: false }),
};
const ready = (c) => eventually(() => c.stderr.includes('[audio] listening on udp://0.0.0.0:8091\n'), { what: 'relay listening' });
const concat = (frames) => Buffer.concat(frames.map((f) => f.data));
const realServer = (pulse) => ({
  VELMORA_SIM: 'input,volume,media,sound,clipboard,processes,power,autostart', PULSE_SERVER: pulse.server,
});

// Whole cycles in 10 ms, so every 10 ms window reads each tone's level exactly.
const TONES = [{ hz: 400, peak: 8000 }, { hz: 1000, peak: 6000 }, { hz: 1500, peak: 4000 }];
const toneFiles = (dirs) => TONES.forEach((tone, i) => writeFileSync(join(dirs.root, `tone${i}.wav`), toneWav(30, tone)));

const threadNames = (pid) => readdirSync(`/proc/${pid}/task`).map((task) => {
  try { return readFileSync(`/proc/${pid}/task/${task}/comm`, 'utf8').trim(); } catch { return ''; }
});

// A server of `kind` (launched unless `late`), a companion that captures from
// it, and `play(i)`, which starts a player of tone i (ended afterwards).
async function withSoundServer(t, kind, fn, { env = {}, listen = false, late = false } = {}) {
  const pulse = late ? PulseDaemon.prepare({ kind }) : await PulseDaemon.start({ kind });
  const players = [];
  try {
    if (!late && !pulse.requireStarted(t)) return;
    await withCompanion(async (session) => {
      await ready(session.c);
      const play = (i) => players.push(pulse.play(join(session.dirs.root, `tone${i}.wav`)));
      const stopPlayers = () => { while (players.length) players.pop().kill('SIGTERM'); };
      await fn({ ...session, pulse, play, stopPlayers });
    }, { files, listen, env: { ...realServer(pulse), ...env }, setup: toneFiles });
  } finally {
    players.forEach((p) => p.kill('SIGTERM'));
    pulse.stop();
  }
}

// 10 ms windows in which some tone is more than 10 % off its level: a
// dropout, a doubled stretch or two streams out of step.
function envelopeJumps(pcm, tones) {
  const windows = toneLevels(pcm, 48000, 2, tones.map((x) => x.hz));
  const off = windows.filter((levels) => tones.some((tone, i) => Math.abs(levels[i] - tone.peak) > 0.1 * tone.peak));
  const mean = tones.map((_, i) => windows.reduce((sum, levels) => sum + levels[i], 0) / windows.length);
  return { jumps: off.length, windows: windows.length, mean };
}

// The level of each tone over the last `n` frames a client received.
const levelsOf = (client, hzs, n = 30) => {
  const windows = toneLevels(concat(client.audio.slice(-n)), 48000, 2, hzs);
  return hzs.map((_, i) => windows.reduce((sum, levels) => sum + levels[i], 0) / Math.max(windows.length, 1));
};
const near = (level, peak) => Math.abs(level - peak) < 0.1 * peak;
const absent = (level, peak) => level < 0.05 * peak;

for (const kind of SOUND_SERVERS) {
  test(`${kind}: two and three players of different tones reach a client each at its level, as steady as the sink's own mix`, (t) => withSoundServer(t, kind, async ({ c, pulse, play, stopPlayers }) => {
    for (const count of [2, 3]) {
      const tones = TONES.slice(0, count);
      for (let i = 0; i < count; i++) play(i);
      await eventually(() => pulse.sinkInputs() >= count, { what: `${count} players on the sink` });
      const client = await relayClient({ hello: hello({ pcm: true }) });
      await client.started();
      // The capture thread carries its name, cut to the 15 bytes that Linux keeps.
      assert.ok(threadNames(c.child.pid).includes('vl-audio-captur'), `threads ${threadNames(c.child.pid)}`);
      await eventually(() => client.audio.length > 20 && envelopeJumps(concat(client.audio.slice(-20)), tones).jumps === 0,
        { what: `every tone at its level (${count} players)`, timeoutMs: 10000 });
      // Three seconds of both, recorded over the same stretch.
      const sink = pulse.record({ channels: 2 });
      const at = client.audio.length;
      await eventually(() => client.audio.length >= at + 300 && sink.bytes() >= 48000 * 4 * 3.5,
        { what: 'three seconds of sound', timeoutMs: 10000 });
      sink.stop();
      const relay = envelopeJumps(concat(client.audio.slice(at, at + 300)), tones);
      const own = envelopeJumps(sink.pcm().subarray(-48000 * 4 * 3), tones);
      t.diagnostic(`${kind}, ${count} players: relay ${relay.jumps} jumps in ${relay.windows} windows, sink ${own.jumps} in ${own.windows}; levels ${relay.mean.map(Math.round)}, sink ${own.mean.map(Math.round)}`);
      assert.ok(relay.jumps <= own.jumps, `relay ${relay.jumps} envelope jumps, the sink's own mix ${own.jumps}`);
      tones.forEach((tone, i) => {
        assert.ok(Math.abs(20 * Math.log10(relay.mean[i] / tone.peak)) < 0.5, `${tone.hz} Hz at ${relay.mean[i]}`);
      });
      await client.close();
      stopPlayers();
      await eventually(() => pulse.sinkInputs() === 0 && pulse.sourceOutputs() === 0, { what: 'players and streams gone' });
    }
  }));

  test(`${kind}: capture follows the default sink and the players moved to it, in the same session`, (t) => withSoundServer(t, kind, async ({ pulse, play }) => {
    pulse.pactl('load-module', 'module-null-sink', 'sink_name=velmora_other');
    await eventually(() => pulse.pactl('list', 'short', 'sinks').includes('velmora_other'), { what: 'a second sink' });
    const [a, b] = TONES;
    play(0);
    await eventually(() => pulse.sinkInputs() === 1, { what: 'the first player' });
    const client = await relayClient({ hello: hello({ pcm: true }) });
    await client.started();
    const heard = (want) => eventually(() => client.audio.length >= 30 && want(levelsOf(client, [a.hz, b.hz])),
      { what: 'the sound expected', timeoutMs: 8000 });
    await heard(([x, y]) => near(x, a.peak) && absent(y, b.peak));

    // Moved to a sink that is not the default: not what the user hears.
    const index = pulse.pactl('list', 'short', 'sink-inputs').trim().split(/\s+/)[0];
    pulse.pactl('move-sink-input', index, 'velmora_other');
    let count = client.audio.length;
    await eventually(() => client.audio.length === count || (count = client.audio.length, false),
      { what: 'the relay stream falling silent', timeoutMs: 8000, intervalMs: 300 });

    // That sink becomes the default: the moved player is heard, and a new one on it too.
    pulse.pactl('set-default-sink', 'velmora_other');
    await heard(([x, y]) => near(x, a.peak) && absent(y, b.peak));
    play(1);
    await heard(([x, y]) => near(x, a.peak) && near(y, b.peak));
    assert.equal(client.closed, false, 'the session goes on');
    await client.close();
  }));

  test(`${kind}: a player that a command button started and left behind (paplay … & exit 0) is not heard`, (t) => withSoundServer(t, kind, async ({ c, dirs, pulse, play }) => {
    const [a, b] = TONES;
    play(0);
    const command = { id: 'orphan', label: 'orphan', backgroundColor: '#334155', actionType: 'command', commandValue: `paplay '${join(dirs.root, 'tone1.wav')}' >/dev/null 2>&1 & exit 0` };
    assert.deepEqual((await c.ipc('execute_button_action', { button: command })).body, { ok: null });
    await eventually(() => pulse.sinkInputs() === 2, { what: 'both players on the sink' });
    const client = await relayClient({ hello: hello({ pcm: true }) });
    await client.started();
    await eventually(() => client.audio.length >= 100 && near(levelsOf(client, [a.hz])[0], a.peak),
      { what: 'the outside player', timeoutMs: 8000 });
    const [x, y] = levelsOf(client, [a.hz, b.hz], 100);
    assert.ok(near(x, a.peak), `${a.hz} Hz at ${x}`);
    assert.ok(absent(y, b.peak), `${b.hz} Hz (the button's player) at ${y}`);
    await client.close();
  }, { env: { VELMORA_SIM: 'input,volume,media,sound,clipboard,power,autostart' } }));

  test(`${kind}: a sound server that starts after the companion is used without a restart`, (t) => withSoundServer(t, kind, async ({ c, pulse, play }) => {
    // No server yet: nothing to capture, no volume.
    const early = await relayClient({ hello: hello({ pcm: true }) });
    await early.ended;
    assert.equal(early.error, 'natv.audioNoOutput|');
    assert.deepEqual((await c.ipc('pc_volume_supported')).body, { ok: false });
    const slider = { id: 'vol', label: 'vol', backgroundColor: '#334155', actionType: 'media', mediaAction: 'set_volume', commandValue: '30' };
    assert.deepEqual((await c.ipc('execute_button_action', { button: slider })).body, { err: 'No default output device' });

    await pulse.launch();
    if (!pulse.requireStarted(t)) return;
    play(0);
    await eventually(() => pulse.sinkInputs() === 1, { what: 'the player' });
    const client = await relayClient({ hello: hello({ pcm: true }) });
    await client.started();
    await eventually(() => client.audio.length >= 30 && near(levelsOf(client, [TONES[0].hz])[0], TONES[0].peak),
      { what: 'the tone', timeoutMs: 8000 });
    await eventually(async () => (await c.ipc('pc_volume_supported')).body.ok === true, { what: 'pc_volume_supported' });
    assert.deepEqual((await c.ipc('execute_button_action', { button: slider })).body, { ok: null });
    assert.match(pulse.pactl('get-sink-volume', 'velmora_test'), /\b30%/);
    await client.close();
    assert.ok(c.stderr.includes('[volume] master volume: the sound server is there now\n'));
    assert.ok(c.stderr.includes('[audio] capture: the sound server is there now\n'));
    assert.equal(c.stderr.split('[volume] master volume is unavailable').length, 2, 'the warning once');
  }, { late: true, env: { VELMORA_SIM: 'input,media,sound,clipboard,processes,power,autostart' } }));
}
