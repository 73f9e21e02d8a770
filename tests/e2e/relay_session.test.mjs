// Relay sessions against the real program with the simulated capture playing
// a 1000 Hz tone at -20 dBFS: legacy and version-2 clients receive the tone
// as raw PCM, framed PCM and Opus (decoded by the system's libopus), over TCP
// and UDP, with the stream-format frames, transport switching, adaptation to
// receiver reports, the error frames, and one capture shared by all sessions.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createSocket } from 'node:dgram';
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { eventually, withCompanion } from './lib/companion.mjs';
import { relayLayout } from './lib/relay.mjs';
import { PulseDaemon, toneWav } from './lib/pulse.mjs';
import {
  checkCounters, decodeOpus, hello, receiverReport, relayClient, toneOf, transportRequest,
} from './lib/relay_client.mjs';

const files = {
  'layout.json': JSON.stringify(relayLayout({ relay: true })),
  // The tone's level as generated, without the normaliser.
  'app_prefs.json': JSON.stringify({ audioNormalize: false }),
};
const ready = (c) => eventually(() => c.stderr.includes('[audio] listening on udp://0.0.0.0:8091\n'), { what: 'relay listening' });
const withRelay = (fn, capture = '') => withCompanion(async (s) => { await ready(s.c); await fn(s); },
  { files, env: capture ? { VELMORA_SIM_CAPTURE: capture } : {} });
const concat = (frames) => Buffer.concat(frames.map((f) => f.data));
const frames = (client, n, via) => eventually(() => client.audio.filter((f) => !via || f.via === via).length >= n,
  { what: `${n} audio frames${via ? ` over ${via}` : ''}`, timeoutMs: 10000 });

function assertTone(pcm, rate, channels, { skip = 0, dbfs = -20, tolerance = 0.3 } = {}) {
  const tone = toneOf(pcm, rate, channels, skip);
  assert.ok(Math.abs(tone.hz - 1000) < 15, `tone at ${tone.hz} Hz`);
  if (dbfs !== null) assert.ok(Math.abs(tone.dbfs - dbfs) < tolerance, `tone at ${tone.dbfs} dBFS`);
}

test('legacy: a client that sends nothing, or a hello of version 1, gets "VLA1" and the raw tone', async () => {
  await withRelay(async () => {
    for (const helloBytes of [null, hello({ version: 1, opus: true, pcm: true })]) {
      const client = await relayClient();
      if (helloBytes) await client.send(helloBytes);
      await client.started();
      assert.deepEqual(client.header, { magic: 'VLA1', sampleRate: 48000, channels: 2, bits: 16 });
      await eventually(() => client.rawBytes >= 48000 * 4 / 2, { what: 'half a second of sound' });
      assertTone(Buffer.concat(client.raw), 48000, 2);
      await client.close();
    }
  });
});

test('version 2, PCM: 10 ms frames of 1920 bytes with counters from 0; mono mixed down', async () => {
  await withRelay(async () => {
    const stereo = await relayClient({ hello: hello({ pcm: true, udp: true, quality: 0 }) });
    await stereo.started();
    assert.deepEqual(stereo.header, {
      magic: 'VLA2', sampleRate: 48000, channels: 2, codec: 2, level: 0, frameMs: 10, sessionId: stereo.header.sessionId,
      udpPort: 0, reserved: 0,
    });
    assert.notEqual(stereo.header.sessionId, 0);
    assert.deepEqual(stereo.formats, [{ level: 0, channels: 2, frameMs: 10, flags: 0, bitrate: 1536000 }]);
    await frames(stereo, 50);
    assert.deepEqual([stereo.audio[0].seq, stereo.audio[0].ts], [0, 0]);
    assert.ok(stereo.audio.every((f) => f.data.length === 1920 && f.via === 'tcp'));
    assert.equal(checkCounters(stereo.audio, 480), null);
    assertTone(concat(stereo.audio), 48000, 2);

    const mono = await relayClient({ hello: hello({ pcm: true, mono: true }) });
    await mono.started();
    assert.equal(mono.header.channels, 1);
    assert.deepEqual(mono.formats, [{ level: 0, channels: 1, frameMs: 10, flags: 0, bitrate: 768000 }]);
    await frames(mono, 50);
    assert.ok(mono.audio.every((f) => f.data.length === 960));
    assert.equal(checkCounters(mono.audio, 480), null);
    assertTone(concat(mono.audio), 48000, 1);
    await Promise.all([stereo.close(), mono.close()]);
  });
});

test('version 2, Opus: the start level from the hello, decoded by libopus; level 3 on a stereo stream is mono with 40 ms frames', async () => {
  await withRelay(async () => {
    const cases = [
      { hello: hello({ opus: true, pcm: true, quality: 7 }), channels: 2, level: 3, frameMs: 40, format: [1, 28000], coded: 1 },
      { hello: hello({ opus: true, quality: 0 }), channels: 2, level: 0, frameMs: 20, format: [2, 128000], coded: 2 },
      { hello: hello({ opus: true, mono: true }), channels: 1, level: 1, frameMs: 20, format: [1, 57600], coded: 1 },
    ];
    for (const want of cases) {
      const client = await relayClient({ hello: want.hello });
      await client.started();
      assert.equal(client.header.codec, 1);
      assert.deepEqual([client.header.channels, client.header.level, client.header.frameMs], [want.channels, want.level, want.frameMs]);
      assert.equal(client.header.udpPort, 0);
      assert.deepEqual(client.formats, [{ level: want.level, channels: want.format[0], frameMs: want.frameMs, flags: 0, bitrate: want.format[1] }]);
      await frames(client, 1000 / want.frameMs);
      const step = 48 * want.frameMs;
      assert.equal(checkCounters(client.audio, step), null);
      assert.ok(client.audio.every((f) => f.data.length <= 1200));
      const decoded = await decodeOpus(client.audio.map((f) => f.data), 48000, want.channels);
      assert.ok(decoded.frames.every((n) => n === step), `decoded frame sizes ${decoded.frames}`);
      assert.ok(decoded.packetChannels.every((n) => n === want.coded));
      assertTone(decoded.pcm, 48000, want.channels, { skip: 4800, tolerance: 1.5 });
      await client.close();
    }
  });
});

test('version 2, Opus over UDP: registration switches to UDP, another address does not, keepalive loss and a TCP request switch back', async () => {
  await withRelay(async () => {
    const client = await relayClient({ hello: hello({ opus: true, udp: true, quality: 1 }) });
    await client.started();
    assert.equal(client.header.udpPort, 8091);
    await frames(client, 5, 'tcp');
    // From another address of this host: acknowledged, never used.
    const stranger = createSocket('udp4');
    const strangerAcks = [];
    stranger.on('message', (m) => strangerAcks.push(m));
    await new Promise((resolve) => stranger.bind(0, '127.0.0.2', resolve));
    const reg = Buffer.alloc(8);
    reg.write('VLU2', 0, 'latin1');
    reg.writeUInt32LE(client.header.sessionId, 4);
    await new Promise((resolve) => stranger.send(reg, 8091, '127.0.0.1', resolve));
    await eventually(() => strangerAcks.length === 1, { what: 'acknowledgement to the stranger' });
    const before = client.audio.length;
    await eventually(() => client.audio.length >= before + 25, { what: 'frames after the stranger' });
    assert.deepEqual(client.transports, []);

    await client.openUdp();
    await client.register();
    await eventually(() => client.acks.length === 1 && client.transports.length === 1, { what: 'switch to udp' });
    assert.deepEqual(client.transports, [1]);
    assert.equal(client.acks[0], client.header.sessionId);
    // Keepalives while it streams; a loss report meanwhile asks for protection.
    const keepalive = setInterval(() => client.register(), 400);
    try {
      await frames(client, 50, 'udp');
      await client.send(receiverReport(20, 0, 0, 1, 99));
      await eventually(() => client.formats.length === 2, { what: 'loss protection' });
      assert.deepEqual(client.formats[1], { level: 1, channels: 2, frameMs: 20, flags: 1, bitrate: 96000 });
    } finally {
      clearInterval(keepalive);
    }
    const udpFrames = client.audio.filter((f) => f.via === 'udp');
    assert.ok(udpFrames.every((f) => f.sessionId === client.header.sessionId));
    // One numbering across both transports.
    assert.equal(checkCounters(client.audio, 960), null);

    // No more keepalives: back to TCP, and the loss protection goes with it.
    await eventually(() => client.transports.length === 2, { what: 'keepalive time-out', timeoutMs: 9000 });
    assert.deepEqual(client.transports, [1, 0]);
    const switchedBack = client.events.findIndex((e) => e.type === 'transport' && e.mode === 0);
    await eventually(() => client.formats.length === 3, { what: 'protection off' });
    assert.equal(client.formats[2].flags, 0);
    await eventually(() => client.events.slice(switchedBack).filter((e) => e.type === 'audio' && e.via === 'tcp').length >= 5);

    // A registration after the time-out switches again; a TCP request ends it,
    // and registrations are ignored until UDP is allowed again.
    await client.register();
    await eventually(() => client.transports.length === 3);
    await client.send(transportRequest(0));
    await eventually(() => client.transports.length === 4, { what: 'tcp on request' });
    assert.deepEqual(client.transports, [1, 0, 1, 0]);
    const acked = client.acks.length;
    await client.register();
    await eventually(() => client.acks.length > acked, { what: 'acknowledgement while on tcp' });
    const afterRequest = client.audio.length;
    await eventually(() => client.audio.length >= afterRequest + 25);
    assert.equal(client.transports.length, 4);
    // The request and a registration may reach the session in either order:
    // the client keeps registering, as its keepalive would.
    await client.send(transportRequest(1));
    await eventually(async () => { await client.register(); return client.transports.length === 5; },
      { what: 'udp allowed again', intervalMs: 200 });
    assert.equal(checkCounters(client.audio, 960), null);
    stranger.close();
    await client.close();
  });
});

test('receiver reports drive the level: two bad seconds step down, five more at level 3 struggle, a good one recovers', async () => {
  await withRelay(async () => {
    const client = await relayClient({ hello: hello({ opus: true, quality: 2 }) });
    await client.started();
    let report = receiverReport(10, 0, 1, 0, 50);  // r2 set: a bad second
    const reporter = setInterval(() => client.send(report), 250);
    try {
      await eventually(() => client.formats.length >= 2, { what: 'level 3', timeoutMs: 8000 });
      assert.deepEqual(client.formats[1], { level: 3, channels: 1, frameMs: 40, flags: 0, bitrate: 28000 });
      await eventually(() => client.formats.length >= 3, { what: 'struggling', timeoutMs: 10000 });
      assert.deepEqual(client.formats[2], { level: 3, channels: 1, frameMs: 40, flags: 2, bitrate: 28000 });
      report = receiverReport(10, 0, 0, 0, 50);
      await eventually(() => client.formats.length >= 4, { what: 'recovered', timeoutMs: 5000 });
      assert.deepEqual(client.formats[3], { level: 3, channels: 1, frameMs: 40, flags: 0, bitrate: 28000 });
    } finally {
      clearInterval(reporter);
    }
    // After the change the frames are 40 ms of mono sound in a stereo stream.
    const at = client.events.findIndex((e) => e.type === 'format' && e.level === 3);
    const later = client.events.slice(at).filter((e) => e.type === 'audio').slice(2);
    assert.equal(checkCounters(later, 1920), null);
    const decoded = await decodeOpus(later.map((f) => f.data), 48000, 2);
    assert.ok(decoded.frames.every((n) => n === 1920));
    assert.ok(decoded.packetChannels.every((n) => n === 1));
    assertTone(decoded.pcm, 48000, 2, { skip: 4800, tolerance: 1.5 });
    await client.close();
  });
});

test('error frames: no output device, no shared codec at 44100 Hz; PCM at 44100 Hz has 440-sample frames', async () => {
  await withRelay(async () => {
    const client = await relayClient({ hello: hello({ opus: true, pcm: true }) });
    await client.started();
    assert.equal(client.error, 'natv.audioNoOutput|');
    await client.ended;
  }, 'mode=none');
  await withRelay(async () => {
    const opusOnly = await relayClient({ hello: hello({ opus: true }) });
    await opusOnly.started();
    assert.equal(opusOnly.error, 'natv.audioCapture|no shared codec at 44100 Hz');
    await opusOnly.ended;
    const pcm = await relayClient({ hello: hello({ opus: true, pcm: true }) });
    await pcm.started();
    assert.deepEqual([pcm.header.sampleRate, pcm.header.codec, pcm.header.frameMs], [44100, 2, 10]);
    await frames(pcm, 20);
    assert.ok(pcm.audio.every((f) => f.data.length === 440 * 2 * 2));
    assert.equal(checkCounters(pcm.audio, 440), null);
    assertTone(concat(pcm.audio), 44100, 2, { dbfs: null });
    await pcm.close();
  }, 'mode=device;rate=44100');
});

test('one capture for all sessions: it stops after the last one ends and a capture failure ends every session', async () => {
  await withRelay(async ({ c }) => {
    const line = 'using device loopback';
    const starts = () => c.stderr.split('\n').filter((l) => l.includes(line)).length;
    const a = await relayClient({ hello: hello({ pcm: true }) });
    const b = await relayClient();
    await Promise.all([a.started(), b.started()]);
    await frames(a, 10);
    assert.equal(starts(), 1);
    await a.close();
    await eventually(() => b.rawBytes > 0);
    await b.close();
    // Nobody listens once the companion has seen both go: a later session
    // starts a new capture (one that came in before that joined the old one).
    await eventually(async () => {
      const again = await relayClient({ hello: hello({ pcm: true }) });
      await again.started();
      await frames(again, 1);
      await again.close();
      return starts() === 2;
    }, { what: 'a second capture start' });
  }, 'mode=device');
  await withRelay(async ({ c }) => {
    const clients = [await relayClient({ hello: hello({ opus: true }) }), await relayClient()];
    await Promise.all(clients.map((x) => x.started()));
    await Promise.all(clients.map((x) => x.ended));
    assert.ok(c.stderr.includes('[audio] process loopback stopped: '));
    assert.ok(clients.every((x) => x.error === null));
  }, 'error=device_busy;error_after=50');
});

test('the real sound server: a tone played into a null sink reaches a client, and the capture streams end with the session', async (t) => {
  const pulse = await PulseDaemon.start();
  let player;
  try {
    if (!pulse.requireStarted(t)) return;
    await withCompanion(async ({ c, dirs }) => {
      await ready(c);
      // A player outside the companion's process tree: 440 Hz, peak 12000.
      player = spawn('paplay', [join(dirs.root, 'tone.wav')], { env: { ...pulse.env, PULSE_SERVER: pulse.server }, stdio: 'ignore' });
      await eventually(() => pulse.sinkInputs() >= 1, { what: 'the player on the sink' });
      const client = await relayClient({ hello: hello({ pcm: true }) });
      await client.started();
      assert.deepEqual([client.header.sampleRate, client.header.channels, client.header.codec], [48000, 2, 2]);
      assert.ok(pulse.sourceOutputs() >= 1);
      // Half a second of the tone, once it is there.
      await eventually(() => toneOf(concat(client.audio.slice(-50)), 48000, 2).peak > 6000, { what: 'the tone', timeoutMs: 8000 });
      const at = client.audio.length;
      await frames(client, at + 50);
      const tone = toneOf(concat(client.audio.slice(at, at + 50)), 48000, 2);
      assert.ok(Math.abs(tone.hz - 440) < 10, `tone at ${tone.hz} Hz`);
      assert.ok(Math.abs(tone.dbfs - 20 * Math.log10(12000 / 32767)) < 1.5, `tone at ${tone.dbfs} dBFS`);
      assert.equal(checkCounters(client.audio, 480), null);
      await client.close();
      await eventually(() => pulse.sourceOutputs() === 0, { what: 'the capture streams closed' });
    }, {
      files,
      env: { VELMORA_SIM: 'input,volume,media,sound,clipboard,processes,power,autostart', PULSE_SERVER: pulse.server },
      setup: (dirs) => { writeFileSync(join(dirs.root, 'tone.wav'), toneWav(20)); },
    });
  } finally {
    player?.kill('SIGTERM');
    pulse.stop();
  }
});
