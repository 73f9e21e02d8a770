// A relay client as a pad runs one: the hello, the stream headers, the
// control frames of both directions and the UDP registration and audio
// datagrams, from Node's own net and dgram modules; Opus packets are decoded
// by the system's libopus (through Python's ctypes), never by our code.
import { connect as tcpConnect } from 'node:net';
import { createSocket } from 'node:dgram';
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { eventually } from './wait.mjs';
import { RELAY_PORT } from './relay.mjs';

const DECODER = fileURLToPath(new URL('./opus_decode.py', import.meta.url));

// The 8-byte hello: flags bit 0 UDP, bit 1 mono; codecs bit 0 Opus, bit 1 PCM.
export function hello({ version = 2, udp = false, mono = false, opus = false, pcm = false, quality = 255 } = {}) {
  return Buffer.from([0x56, 0x4c, 0x48, 0x32, version, (udp ? 1 : 0) | (mono ? 2 : 0), (opus ? 1 : 0) | (pcm ? 2 : 0), quality]);
}

export function receiverReport(r0, r1, r2, r3, r4) {
  const frame = Buffer.alloc(13);
  frame.writeUInt8(16, 0);
  frame.writeUInt16LE(10, 1);
  [r0, r1, r2, r3, r4].forEach((v, i) => frame.writeUInt16LE(v, 3 + 2 * i));
  return frame;
}

export const transportRequest = (mode) => Buffer.from([17, 1, 0, mode]);

// Connects and parses what the companion sends. `hello` null: a legacy
// client that sends nothing. The client collects:
//   header (legacy {magic, sampleRate, channels, bits} or version 2 {magic,
//   sampleRate, channels, codec, level, frameMs, sessionId, udpPort}),
//   error (the error frame's text), raw (legacy audio bytes), audio (frames
//   {seq, ts, data, via 'tcp' | 'udp'}), formats (stream-format frames),
//   transports (transport frames' modes), events (every frame in order).
export async function relayClient({ hello: helloBytes = null } = {}) {
  const socket = tcpConnect({ host: '127.0.0.1', port: RELAY_PORT });
  await new Promise((resolve, reject) => { socket.once('connect', resolve); socket.once('error', reject); });
  socket.on('error', () => {});
  const c = {
    socket, header: null, error: null, raw: [], rawBytes: 0, audio: [], formats: [], transports: [], events: [],
    acks: [], closed: false, udp: null,
  };
  let pending = Buffer.alloc(0);
  const legacy = helloBytes === null;
  socket.on('data', (d) => {
    pending = Buffer.concat([pending, d]);
    pending = consume(c, pending, legacy);
  });
  c.ended = new Promise((resolve) => socket.on('close', () => { c.closed = true; resolve(); }));
  if (helloBytes) socket.write(helloBytes);
  c.send = (bytes) => new Promise((resolve) => socket.write(bytes, resolve));
  c.close = async () => { socket.destroy(); await c.ended; if (c.udp) await new Promise((r) => c.udp.close(r)); };
  c.started = () => eventually(() => c.header || c.error, { what: 'stream header' });

  // A UDP socket of the client's own on the loopback address.
  c.openUdp = async () => {
    const udp = createSocket('udp4');
    udp.on('message', (m) => onDatagram(c, m));
    await new Promise((resolve) => udp.bind(0, '127.0.0.1', resolve));
    c.udp = udp;
    return udp.address().port;
  };
  c.register = (sessionId = c.header.sessionId) => {
    const datagram = Buffer.alloc(8);
    datagram.write('VLU2', 0, 'latin1');
    datagram.writeUInt32LE(sessionId, 4);
    return new Promise((resolve) => c.udp.send(datagram, RELAY_PORT, '127.0.0.1', resolve));
  };
  return c;
}

function onDatagram(c, m) {
  if (m.length === 8 && m.toString('latin1', 0, 4) === 'VLK2') {
    c.acks.push(m.readUInt32LE(4));
    return;
  }
  const frame = { seq: m.readUInt32LE(4), ts: m.readUInt32LE(8), data: m.subarray(12), via: 'udp', sessionId: m.readUInt32LE(0) };
  c.audio.push(frame);
  c.events.push({ type: 'audio', ...frame });
}

function consume(c, buf, legacy) {
  for (;;) {
    if (!c.header && !c.error) {
      if (buf.length >= 6 && buf.toString('latin1', 0, 4) === 'VLE1') {
        const length = buf.readUInt16LE(4);
        if (buf.length < 6 + length) return buf;
        c.error = buf.toString('utf8', 6, 6 + length);
        return buf.subarray(6 + length);
      }
      const size = legacy ? 12 : 20;
      if (buf.length < size) return buf;
      const magic = buf.toString('latin1', 0, 4);
      c.header = legacy
        ? { magic, sampleRate: buf.readUInt32LE(4), channels: buf.readUInt16LE(8), bits: buf.readUInt16LE(10) }
        : {
          magic, sampleRate: buf.readUInt32LE(4), channels: buf[8], codec: buf[9], level: buf[10], frameMs: buf[11],
          sessionId: buf.readUInt32LE(12), udpPort: buf.readUInt16LE(16), reserved: buf.readUInt16LE(18),
        };
      buf = buf.subarray(size);
      continue;
    }
    if (legacy || c.error) {
      if (buf.length) { c.raw.push(buf); c.rawBytes += buf.length; }
      return Buffer.alloc(0);
    }
    if (buf.length < 3) return buf;
    const length = buf.readUInt16LE(1);
    if (buf.length < 3 + length) return buf;
    const type = buf[0];
    const payload = buf.subarray(3, 3 + length);
    if (type === 1) {
      const frame = { seq: payload.readUInt32LE(0), ts: payload.readUInt32LE(4), data: Buffer.from(payload.subarray(8)), via: 'tcp' };
      c.audio.push(frame);
      c.events.push({ type: 'audio', ...frame });
    } else if (type === 2) {
      const format = { level: payload[0], channels: payload[1], frameMs: payload[2], flags: payload[3], bitrate: payload.readUInt32LE(4) };
      c.formats.push(format);
      c.events.push({ type: 'format', ...format });
    } else if (type === 3) {
      c.transports.push(payload[0]);
      c.events.push({ type: 'transport', mode: payload[0] });
    }
    buf = buf.subarray(3 + length);
  }
}

// The frequency (from zero crossings of the first channel) and the peak of
// interleaved 16-bit samples, leaving out the first `skip` frames (a codec's
// start-up).
export function toneOf(pcm, rate, channels, skip = 0) {
  const frames = Math.floor(pcm.length / (2 * channels));
  let crossings = 0;
  let peak = 0;
  let previous = null;
  for (let f = skip; f < frames; f++) {
    const s = pcm.readInt16LE(2 * f * channels);
    peak = Math.max(peak, Math.abs(s));
    if (previous !== null && previous < 0 && s >= 0) crossings++;
    previous = s;
  }
  const seconds = (frames - skip) / rate;
  return { hz: crossings / seconds, peak, dbfs: 20 * Math.log10(peak / 32767) };
}

// Decodes Opus packets with libopus: {frames, packetChannels, pcm}.
export function decodeOpus(packets, rate, channels) {
  return new Promise((resolve, reject) => {
    const child = spawn('python3', [DECODER, String(rate), String(channels)], { stdio: ['pipe', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    child.on('error', reject);
    child.on('close', (code) => {
      if (code !== 0) return reject(new Error(`opus decoder failed: ${err}`));
      const got = JSON.parse(out);
      resolve({ ...got, pcm: Buffer.from(got.pcm, 'base64') });
    });
    for (const p of packets) {
      const length = Buffer.alloc(2);
      length.writeUInt16LE(p.length);
      child.stdin.write(length);
      child.stdin.write(p);
    }
    child.stdin.end();
  });
}

// Sequence numbers that count up by one and timestamps that grow by `step`.
export function checkCounters(frames, step) {
  for (let i = 1; i < frames.length; i++) {
    if (frames[i].seq !== frames[i - 1].seq + 1) return `sequence ${frames[i - 1].seq} then ${frames[i].seq}`;
    if (frames[i].ts !== frames[i - 1].ts + step) return `timestamp ${frames[i - 1].ts} then ${frames[i].ts} (step ${step})`;
  }
  return null;
}

// The amplitude of each of `hzs` in every window of `window` frames of the
// first channel (a single-bin DFT; tones of whole cycles per window read the
// same in every window whatever their phase, and do not leak into each other).
export function toneLevels(pcm, rate, channels, hzs, window = 480) {
  const frames = Math.floor(pcm.length / (2 * channels));
  const out = [];
  for (let start = 0; start + window <= frames; start += window) {
    out.push(hzs.map((hz) => {
      let re = 0;
      let im = 0;
      for (let n = 0; n < window; n++) {
        const s = pcm.readInt16LE(2 * (start + n) * channels);
        const a = (2 * Math.PI * hz * n) / rate;
        re += s * Math.cos(a);
        im -= s * Math.sin(a);
      }
      return (2 / window) * Math.hypot(re, im);
    }));
  }
  return out;
}
