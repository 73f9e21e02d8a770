// What a pad, or any device on the network, can make the clipboard side of
// the companion hold: image bombs, repeated clip_get of one image, floods of
// offers, uploads held open, part files of uploads cut off by a kill, names
// longer than the file system takes. Against the real program with npm ws
// pads, curl and raw sockets; memory and CPU read from /proc.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { readdirSync, readFileSync, writeFileSync, existsSync, mkdirSync } from 'node:fs';
import { join, dirname, basename } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { deflateSync } from 'node:zlib';
import { eventually, withCompanion, makeHome, startCompanion, serverJson, freePort } from './lib/companion.mjs';
import { Pad, rawConnection } from './lib/pad.mjs';

const run = promisify(execFile);
const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'images');
const MiB = 1024 * 1024;

const statusKib = (pid, field) => Number(new RegExp(`${field}:\\s+(\\d+)`).exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
// Resets the kernel's high-water mark of the resident set, so that VmHWM
// tells the peak from now on.
const resetPeak = (pid) => writeFileSync(`/proc/${pid}/clear_refs`, '5');
// User and system CPU time of the process, in seconds.
const cpuSeconds = (pid) => {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;
};

let nextReqId = 1;
async function ask(pad, type, payload = {}, { timeoutMs = 20000 } = {}) {
  const reqId = nextReqId++;
  pad.send(JSON.stringify({ type, payload: { ...payload, reqId } }));
  return eventually(() => pad.messages.find((m) => m.payload?.reqId === reqId), { timeoutMs, what: `${type} answered` });
}

const putHead = (url, length) => `PUT ${url} HTTP/1.1\r\nHost: pc\r\nContent-Length: ${length}\r\n\r\n`;

// `text` as rawConnection collects it (bytes as latin1).
function parseResponse(text) {
  text = Buffer.from(text, 'latin1').toString('utf8');
  const match = /^HTTP\/1\.1 (\d+) [^\r]*\r\n[\s\S]*?\r\n\r\n([\s\S]*)$/.exec(text);
  if (!match) return { status: 0, raw: text };
  return { status: Number(match[1]), json: JSON.parse(match[2]) };
}

async function curlPut(port, url, file) {
  const { stdout } = await run('curl', ['-sS', '-T', file, '-H', 'Expect:', '-w', '\n%{http_code}', `http://127.0.0.1:${port}${url}`]);
  const lines = stdout.split('\n');
  return { status: Number(lines.pop()), json: JSON.parse(lines.join('\n')) };
}

async function uploadImage(pad, wsPort, file) {
  const size = readFileSync(file).length;
  const { payload } = await ask(pad, 'clip_offer', { kind: 'image', size, name: basename(file) });
  return curlPut(wsPort, payload.url, file);
}

// A PNG of random RGBA pixels, which deflate cannot shrink: megabytes of PNG.
function noisyPng(width, height) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc32 = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const typed = Buffer.concat([Buffer.from(type), data]);
    const out = Buffer.alloc(12 + data.length);
    out.writeUInt32BE(data.length, 0);
    typed.copy(out, 4);
    out.writeUInt32BE(crc32(typed), 8 + data.length);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = Buffer.alloc((width * 4 + 1) * height);
  randomBytes(rows.length).copy(rows);
  for (let y = 0; y < height; y++) rows[y * (width * 4 + 1)] = 0;
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows, { level: 1 })), chunk('IEND', Buffer.alloc(0))]);
}

const BOMBS = [
  // file, what the decoder says
  ['bomb-frame.jpg', /^natv\.clipType\|.*11585x11585/],
  ['bomb-idat-length.png', /^natv\.clipType\|.*11585x11585/],
  ['bomb-deflate.png', /^natv\.clipType\|.*11585x11585/],
];

test('image bombs are refused with their status before their pixels are allocated, one or three at once', { timeout: 120000 }, async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const pad = await Pad.connect(wsPort);
    await pad.received(2);
    const pid = c.child.pid;
    for (const [file, error] of BOMBS) {
      const before = statusKib(pid, 'VmRSS');
      resetPeak(pid);
      const put = await uploadImage(pad, wsPort, join(FIXTURES, file));
      assert.equal(put.status, 500, file);
      assert.match(put.json.error, error, file);
      const growthMiB = (statusKib(pid, 'VmHWM') - before) / 1024;
      assert.ok(growthMiB < 64, `${file}: peak grew by ${growthMiB.toFixed(1)} MiB`);
    }
    const before = statusKib(pid, 'VmRSS');
    resetPeak(pid);
    const all = await Promise.all(BOMBS.map(([file]) => uploadImage(pad, wsPort, join(FIXTURES, file))));
    assert.deepEqual(all.map((p) => p.status), [500, 500, 500]);
    const growthMiB = (statusKib(pid, 'VmHWM') - before) / 1024;
    assert.ok(growthMiB < 64, `three at once: peak grew by ${growthMiB.toFixed(1)} MiB`);
    // The program still takes a real image afterwards.
    assert.equal((await uploadImage(pad, wsPort, join(FIXTURES, 'photo.jpg'))).status, 200);
  });
});

test('200 clip_get of one image answer one blob, encoded once, while other pads are greeted', { timeout: 120000 }, async () => {
  await withCompanion(async ({ c, wsPort, dirs }) => {
    const pad = await Pad.connect(wsPort);
    await pad.received(2);
    const file = join(dirs.root, 'noisy.png');
    writeFileSync(file, noisyPng(1400, 1400));
    assert.equal((await uploadImage(pad, wsPort, file)).status, 200);
    const first = (await ask(pad, 'clip_get')).payload;
    assert.equal(first.kind, 'image');

    const pid = c.child.pid;
    const before = statusKib(pid, 'VmRSS');
    const cpuBefore = cpuSeconds(pid);
    const from = pad.messages.length;
    for (let i = 0; i < 200; i++) pad.send(JSON.stringify({ type: 'clip_get', payload: { reqId: `many-${i}` } }));
    // A new pad is greeted while those are served.
    const started = Date.now();
    const newcomer = await Pad.connect(wsPort, { greeting: true });
    const greetedMs = Date.now() - started;
    const answers = await eventually(() => {
      const got = pad.messages.slice(from).filter((m) => String(m.payload?.reqId).startsWith('many-'));
      return got.length === 200 && got;
    }, { timeoutMs: 60000, what: '200 answers' });
    assert.deepEqual([...new Set(answers.map((a) => a.payload.url))], [first.url]);
    assert.ok(answers.every((a) => a.payload.size === first.size && a.payload.width === 1400));
    const growthMiB = (statusKib(pid, 'VmRSS') - before) / 1024;
    assert.ok(growthMiB < 32, `resident set grew by ${growthMiB.toFixed(1)} MiB`);
    assert.ok(greetedMs < 5000, `greeting took ${greetedMs} ms`);
    // Encoding it 200 times would cost seconds; reading and comparing it, little.
    const cpu = cpuSeconds(pid) - cpuBefore;
    assert.ok(cpu < 10, `${cpu} s of CPU`);
    await newcomer.close();

    // The same blob downloads whole; a new image is a new blob.
    const { stdout } = await run('curl', ['-sS', '-o', '/dev/null', '-w', '%{http_code} %{size_download}', `http://127.0.0.1:${wsPort}${first.url}`]);
    assert.equal(stdout, `200 ${first.size}`);
    assert.equal((await uploadImage(pad, wsPort, join(FIXTURES, 'pixels.png'))).status, 200);
    const next = (await ask(pad, 'clip_get')).payload;
    assert.notEqual(next.url, first.url);
    assert.equal(next.width, 3);
  });
});

test('100,000 offers cost little CPU, and the store keeps the newest within its bound', { timeout: 600000 }, async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const pad = await Pad.connect(wsPort);
    await pad.received(2);
    const pid = c.child.pid;
    const cpuBefore = cpuSeconds(pid);
    const urls = [];
    const batch = 200;
    for (let sent = 0; sent < 100000; sent += batch) {
      const from = pad.messages.length;
      for (let i = 0; i < batch; i++) pad.send(JSON.stringify({ type: 'clip_offer', payload: { size: 3, name: `f${sent + i}.txt`, reqId: sent + i } }));
      const got = await eventually(() => {
        const replies = pad.messages.slice(from).filter((m) => m.type === 'clip_ready');
        return replies.length === batch && replies;
      }, { timeoutMs: 60000, what: 'a batch of offers answered' });
      for (const r of got) urls[r.payload.reqId] = r.payload.url;
      pad.messages.length = 0;
    }
    const cpu = cpuSeconds(pid) - cpuBefore;
    assert.ok(cpu < 10, `100,000 offers took ${cpu} s of CPU`);
    assert.match(c.stderr, /\[clip\] store of offers full: dropped the \d+ oldest/);
    const put = async (url) => {
      const conn = await rawConnection(wsPort);
      conn.socket.write(putHead(url, 3) + 'abc');
      await conn.ended;
      return parseResponse(conn.data);
    };
    assert.equal((await put(urls[0])).status, 404);  // the oldest went first
    const newest = await put(urls[99999]);
    assert.equal(newest.status, 200, JSON.stringify(newest));
  });
});

test('uploads held open are bounded in number, and the next is refused without using its offer up', { timeout: 60000 }, async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const pad = await Pad.connect(wsPort);
    await pad.received(2);
    const held = [];
    const hold = async (kind) => {
      const size = 30 * MiB;
      const { payload } = await ask(pad, 'clip_offer', { kind, size, name: 'held.bin' });
      const conn = await rawConnection(wsPort);
      conn.socket.write(putHead(payload.url, size) + 'x'.repeat(1024));
      return { conn, url: payload.url };
    };
    // The image uploads are fewer than all uploads.
    for (let i = 0; i < 4; i++) held.push(await hold('image'));
    const fifthImage = await hold('image');
    await fifthImage.conn.ended;
    assert.deepEqual(parseResponse(fifthImage.conn.data), { status: 503, json: { error: 'too many uploads at once' } });
    for (let i = 0; i < 12; i++) held.push(await hold('file'));
    const refused = await hold('file');
    await refused.conn.ended;
    assert.deepEqual(parseResponse(refused.conn.data), { status: 503, json: { error: 'too many uploads at once' } });
    assert.match(c.stderr, /\[clip\] http 503 failed: too many uploads at once/);

    // Once uploads end, the refused uploads' own URLs are taken.
    const retry = (url, body) => eventually(async () => {
      const conn = await rawConnection(wsPort);
      conn.socket.write(Buffer.concat([Buffer.from(putHead(url, body.length)), body]));
      await conn.ended;
      const answer = parseResponse(conn.data);
      return answer.status !== 503 && answer;
    }, { what: 'an upload slot free again' });
    held[0].conn.socket.destroy();
    const file = await retry(refused.url, Buffer.from('abc'));
    assert.equal(file.status, 200, JSON.stringify(file));
    const image = await retry(fifthImage.url, readFileSync(join(FIXTURES, 'photo.jpg')));
    assert.deepEqual(image, { status: 200, json: { ok: true } });
    for (const h of held) h.conn.socket.destroy();
  });
});

test('a kill in the middle of uploads leaves no part file behind once the companion is back', { timeout: 120000 }, async () => {
  const wsPort = await freePort();
  const dirs = makeHome({ files: { 'server.json': serverJson(wsPort) } });
  const folder = join(dirs.home, 'Downloads', 'Velmora');
  // A part file of the user's own that is no file: left alone.
  mkdirSync(join(folder, 'keep.part'), { recursive: true });
  try {
    for (let round = 0; round < 5; round++) {
      const c = await startCompanion(dirs);
      try {
        await eventually(async () => (await c.ipc('get_server_info')).body.ok?.wsReady, { what: 'server up' });
        const stale = readdirSync(folder).filter((n) => n.endsWith('.part') && n !== 'keep.part');
        assert.deepEqual(stale, [], `round ${round}`);
        const pad = await Pad.connect(wsPort);
        await pad.received(2);
        for (let i = 0; i < 3; i++) {
          const { payload } = await ask(pad, 'clip_offer', { size: 1000000, name: 'cut.bin' });
          const conn = await rawConnection(wsPort);
          conn.socket.write(putHead(payload.url, 1000000) + 'y'.repeat(300000));
        }
        await eventually(() => readdirSync(folder).filter((n) => n.endsWith('.bin.part')).length === 3, { what: 'three part files' });
      } finally {
        await c.stop();  // SIGKILL
      }
      assert.equal(readdirSync(folder).filter((n) => n.endsWith('.bin.part')).length, 3);
    }
    const c = await startCompanion(dirs);
    await eventually(async () => (await c.ipc('get_server_info')).body.ok?.wsReady, { what: 'server up' });
    await c.stop();
    assert.deepEqual(readdirSync(folder).sort(), ['keep.part']);
    assert.match(c.stderr, /\[clip\] removed 3 part files of an earlier run/);
  } finally {
    dirs.cleanup();
  }
});

test('names longer than the file system takes are cut by bytes and keep their extension', async () => {
  await withCompanion(async ({ wsPort, dirs }) => {
    const pad = await Pad.connect(wsPort);
    await pad.received(2);
    const folder = join(dirs.home, 'Downloads', 'Velmora');
    const cases = [
      // offered name, what the saved name starts with
      ['😀'.repeat(116) + '.png', '😀'],
      ['漢字'.repeat(50) + '.txt', '漢字'],
      ['é'.repeat(116) + '.pdf', 'é'],  // 236 bytes: kept whole
    ];
    for (const [name, start] of cases) {
      for (let copy = 0; copy < 2; copy++) {
        const { payload } = await ask(pad, 'clip_offer', { size: 3, name });
        const conn = await rawConnection(wsPort);
        conn.socket.write(putHead(payload.url, 3) + 'abc');
        await conn.ended;
        const answer = parseResponse(conn.data);
        assert.equal(answer.status, 200, JSON.stringify(answer));
        const saved = basename(answer.json.path);
        assert.ok(Buffer.byteLength(saved) <= 255, saved);
        assert.ok(saved.startsWith(start), saved);
        assert.equal(saved.slice(-4), name.slice(-4), saved);
        assert.equal(saved.includes(' (2)'), copy === 1, saved);
        assert.ok(existsSync(join(folder, saved)));
      }
    }
  });
});
