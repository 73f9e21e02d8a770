// Clipboard and file transfer as pads do it: clip messages over WebSocket
// (npm ws), blob downloads and uploads over HTTP with curl and raw sockets,
// against the real companion with its in-memory clipboard.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { createHash, randomBytes } from 'node:crypto';
import { existsSync, readdirSync, readFileSync, writeFileSync, mkdirSync, symlinkSync, rmSync, openSync, closeSync, ftruncateSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { eventually, withCompanion } from './lib/companion.mjs';
import { Pad, rawConnection } from './lib/pad.mjs';

const run = promisify(execFile);
const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'images');
const received = (dirs) => join(dirs.home, 'Downloads', 'Velmora');
const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');

let nextReqId = 1;
// Sends one clip request and waits for the reply that carries its reqId.
async function ask(pad, type, payload = {}, { timeoutMs = 10000 } = {}) {
  const reqId = nextReqId++;
  pad.send(JSON.stringify({ type, payload: { ...payload, reqId } }));
  const reply = await eventually(() => pad.messages.find((m) => m.payload?.reqId === reqId), { timeoutMs });
  return reply;
}

async function offer(pad, payload) {
  const reply = await ask(pad, 'clip_offer', payload);
  assert.equal(reply.type, 'clip_ready');
  return reply.payload;
}

// One raw HTTP exchange: writes `head` and `body`, optionally half-closes,
// and returns the status, the parsed JSON body and the raw text.
async function rawHttp(port, head, { body = Buffer.alloc(0), end = true } = {}) {
  const conn = await rawConnection(port);
  conn.socket.write(head);
  if (body.length) conn.socket.write(body);
  if (end) conn.socket.end();
  await conn.ended;
  return parseResponse(conn.data);
}

function parseResponse(text) {
  const match = /^HTTP\/1\.1 (\d+) ([^\r]*)\r\n([\s\S]*?)\r\n\r\n([\s\S]*)$/.exec(text);
  if (!match) return { status: 0, raw: text };
  const [, status, reason, headers, body] = match;
  let json = null;
  try { json = JSON.parse(body); } catch { /* a download */ }
  return { status: Number(status), reason, headers, body, json, raw: text };
}

const putHead = (url, length) =>
  `PUT ${url} HTTP/1.1\r\nHost: pc\r\n${length === undefined ? '' : `Content-Length: ${length}\r\n`}\r\n`;

async function curlPut(port, url, file) {
  const { stdout } = await run('curl', ['-sS', '-T', file, '-H', 'Expect:', '-w', '\n%{http_code}', `http://127.0.0.1:${port}${url}`],
    { maxBuffer: 1 << 20 });
  const lines = stdout.split('\n');
  return { status: Number(lines.pop()), json: JSON.parse(lines.join('\n')) };
}

async function curlGet(port, url, out) {
  const { stdout } = await run('curl', ['-sS', '-o', out, '-w', '%{http_code} %{content_type}', `http://127.0.0.1:${port}${url}`]);
  const [status, type] = stdout.split(' ');
  return { status: Number(status), type };
}

async function namedPad(wsPort, name) {
  const pad = await Pad.connect(wsPort);
  await pad.received(2);
  pad.send(JSON.stringify({ type: 'client_info', payload: { name, protocol: 5 } }));
  return pad;
}

test('text goes to the PC clipboard and back, within its limits, and replies reach the asking pad alone', async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const events = await c.listen();
    const pad = await namedPad(wsPort, 'Phone');
    const other = await Pad.connect(wsPort);
    await other.received(2);

    let reply = await ask(pad, 'clip_set', { text: 'héllo\n' });
    assert.deepEqual(reply, { type: 'clip_ack', payload: { ok: true, reqId: reply.payload.reqId } });
    await eventually(() => events.events.find((e) => e.event === 'clip-received'));
    assert.deepEqual(events.events.find((e) => e.event === 'clip-received').payload, { from: 'Phone', kind: 'text' });

    pad.send(JSON.stringify({ type: 'clip_get', payload: { reqId: { n: 1 } } }));
    reply = await eventually(() => pad.messages.find((m) => m.type === 'clip_data' && m.payload.reqId?.n === 1));
    assert.deepEqual(reply.payload, { kind: 'text', reqId: { n: 1 }, text: 'héllo\n' });
    assert.match(pad.raw.find((t) => t.includes('"clip_data"')), /^\{"type":"clip_data","payload":\{"kind":"text","reqId":\{"n":1\},"text":/);

    pad.send(JSON.stringify({ type: 'clip_get' }));
    reply = await eventually(() => pad.messages.find((m) => m.type === 'clip_data' && m.payload.reqId === null));
    assert.equal(reply.payload.text, 'héllo\n');

    const limit = 4194304;
    reply = await ask(pad, 'clip_set', { text: 'a'.repeat(limit) });
    assert.equal(reply.payload.ok, true);
    reply = await ask(pad, 'clip_get');
    assert.equal(reply.payload.text.length, limit);
    reply = await ask(pad, 'clip_set', { text: 'é'.repeat(limit / 2) + 'a' });
    assert.deepEqual(reply.payload, { error: 'natv.clipTooLarge|', reqId: reply.payload.reqId });

    // Neither kind nor text: the empty text, which reads back as nothing.
    reply = await ask(pad, 'clip_set', {});
    assert.equal(reply.payload.ok, true);
    reply = await ask(pad, 'clip_get');
    assert.deepEqual(reply.payload, { kind: 'empty', reqId: reply.payload.reqId });

    // "paste" presses Ctrl+V only: no event, the clipboard untouched.
    const before = events.events.length;
    reply = await ask(pad, 'clip_set', { kind: 'paste', text: 'ignored' });
    assert.equal(reply.payload.ok, true);
    reply = await ask(pad, 'clip_get');
    assert.equal(reply.payload.kind, 'empty');
    assert.equal(events.events.slice(before).filter((e) => e.event === 'clip-received').length, 0);

    // The other pad saw none of it.
    other.send(JSON.stringify({ type: 'ping' }));
    await eventually(() => other.messages.some((m) => m.type === 'pong'));
    assert.deepEqual(other.messages.filter((m) => m.type.startsWith('clip')), []);
    events.close();
  });
});

test('offers are accepted within their limits and refused beyond them', async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const pad = await Pad.connect(wsPort);
    await pad.received(2);
    const cases = [
      [{ kind: 'image', size: 31457280 }, true],
      [{ kind: 'image', size: 31457281 }, false],
      [{ kind: 'Image', size: 31457281 }, true],
      [{ kind: 'file', size: 104857600 }, true],
      [{ size: 104857601 }, false],
      [{ size: 0 }, false],
      [{ size: -5 }, false],
      [{ size: 1.5 }, false],
      [{ size: '100' }, false],
      [{}, false],
    ];
    const urls = new Set();
    for (const [payload, accepted] of cases) {
      const answer = await offer(pad, payload);
      if (accepted) {
        assert.match(answer.url, /^\/blob\/[0-9a-f]{32}$/, JSON.stringify(payload));
        urls.add(answer.url);
      } else {
        assert.deepEqual(answer, { error: 'natv.clipTooLarge|', reqId: answer.reqId }, JSON.stringify(payload));
      }
    }
    assert.equal(urls.size, 3);
    pad.send(JSON.stringify({ type: 'clip_offer', payload: { size: 1, reqId: 'forty-two' } }));
    const echoed = await eventually(() => pad.messages.find((m) => m.payload?.reqId === 'forty-two'));
    assert.equal(echoed.type, 'clip_ready');
  });
});

test('a file of 100 MiB goes up with curl into the received-files folder and comes down again', async () => {
  await withCompanion(async ({ c, wsPort, dirs }) => {
    const events = await c.listen();
    const pad = await namedPad(wsPort, 'Tablet');
    const size = 100 * 1024 * 1024;
    const source = join(dirs.root, 'big.bin');
    const bytes = randomBytes(size);
    writeFileSync(source, bytes);
    const { url } = await offer(pad, { kind: 'file', size, name: 'big.bin' });
    const put = await curlPut(wsPort, url, source);
    const target = join(received(dirs), 'big.bin');
    assert.deepEqual(put, { status: 200, json: { ok: true, path: target } });
    assert.equal(sha(readFileSync(target)), sha(bytes));
    const event = await eventually(() => events.events.find((e) => e.event === 'clip-received'));
    assert.deepEqual(event.payload, { from: 'Tablet', kind: 'file', name: 'big.bin', path: target });
    assert.match(c.stderr, /\[clip\] received file \(104857600 bytes\)/);

    // The received file is now on the clipboard as a file list.
    const listing = await ask(pad, 'clip_get');
    assert.equal(listing.payload.kind, 'files');
    assert.equal(listing.payload.skipped, 0);
    const [item] = listing.payload.items;
    assert.deepEqual({ ...item, url: undefined }, { name: 'big.bin', mime: 'application/octet-stream', size, url: undefined });
    const out = join(dirs.root, 'down.bin');
    const got = await curlGet(wsPort, item.url, out);
    assert.deepEqual(got, { status: 200, type: 'application/octet-stream' });
    assert.equal(sha(readFileSync(out)), sha(bytes));
    rmSync(out);
    // Again, with a query after the id.
    assert.equal((await curlGet(wsPort, `${item.url}?t=1`, out)).status, 200);
    assert.equal(readFileSync(out).length, size);
    events.close();
  });
});

test('an interrupted upload leaves nothing behind and uses its offer up', async () => {
  await withCompanion(async ({ c, wsPort, dirs }) => {
    const pad = await Pad.connect(wsPort);
    await pad.received(2);
    const { url } = await offer(pad, { kind: 'file', size: 1000, name: 'half.txt' });
    const answer = await rawHttp(wsPort, putHead(url, 1000), { body: Buffer.alloc(500, 'x') });
    assert.equal(answer.status, 400);
    assert.deepEqual(answer.json, { error: 'closed early' });
    assert.deepEqual(readdirSync(received(dirs)), []);
    const again = await rawHttp(wsPort, putHead(url, 3), { body: Buffer.from('abc') });
    assert.equal(again.status, 404);
    assert.deepEqual(again.json, { error: 'natv.clipExpired|' });
  });
});

test('images go up as PNG or JPEG and come down as PNG', async () => {
  await withCompanion(async ({ c, wsPort, dirs }) => {
    const events = await c.listen();
    const pad = await Pad.connect(wsPort);
    await pad.received(2);
    for (const [file, width, height] of [['pixels.png', 3, 2], ['photo.jpg', 16, 8]]) {
      const bytes = readFileSync(join(FIXTURES, file));
      const { url } = await offer(pad, { kind: 'image', size: bytes.length, name: file });
      const put = await rawHttp(wsPort, putHead(url, bytes.length), { body: bytes, end: false });
      assert.deepEqual([put.status, put.json], [200, { ok: true }], file);
      const answer = (await ask(pad, 'clip_get')).payload;
      assert.deepEqual({ ...answer, url: undefined, reqId: undefined, size: undefined },
        { kind: 'image', name: 'clipboard.png', mime: 'image/png', width, height, url: undefined, reqId: undefined, size: undefined });
      const out = join(dirs.root, 'clip.png');
      assert.deepEqual(await curlGet(wsPort, answer.url, out), { status: 200, type: 'image/png' });
      const png = readFileSync(out);
      assert.equal(png.length, answer.size);
      assert.equal(png.subarray(1, 4).toString(), 'PNG');
      assert.equal(png.readUInt32BE(16), width);
      assert.equal(png.readUInt32BE(20), height);
    }
    assert.equal(events.events.filter((e) => e.event === 'clip-received' && e.payload.kind === 'image').length, 2);
    assert.match(c.stderr, /\[clip\] received image \(647 bytes\)/);

    const gif = readFileSync(join(FIXTURES, 'dot.gif'));
    const { url } = await offer(pad, { kind: 'image', size: gif.length });
    const refused = await rawHttp(wsPort, putHead(url, gif.length), { body: gif });
    assert.equal(refused.status, 500);
    assert.match(refused.json.error, /^natv\.clipType\|/);
    events.close();
  });
});

test('every failure of a blob request has its status and message', async () => {
  await withCompanion(async ({ c, wsPort, dirs }) => {
    const pad = await Pad.connect(wsPort);
    await pad.received(2);
    const expect = (answer, status, reason, error) => {
      assert.equal(answer.status, status, answer.raw);
      assert.equal(answer.reason, reason);
      assert.deepEqual(answer.json, { error });
      assert.match(answer.headers, /^Content-Type: application\/json\r\nContent-Length: \d+\r\nConnection: close$/);
    };
    expect(await rawHttp(wsPort, 'GET /blob/ HTTP/1.1\r\n\r\n'), 404, 'Not Found', 'natv.clipExpired|');
    expect(await rawHttp(wsPort, `GET /blob/${'0'.repeat(32)} HTTP/1.1\r\n\r\n`), 404, 'Not Found', 'natv.clipExpired|');
    expect(await rawHttp(wsPort, 'GET /blob/x HTTP/1.1\r\nTransfer-Encoding: cHuNkEd\r\n\r\n'), 411, 'Length Required', 'chunked not supported');
    expect(await rawHttp(wsPort, 'GET /blob/x HTTP/1.1\r\n'), 400, 'Error', 'closed');
    expect(await rawHttp(wsPort, 'GET /blob/' + 'x'.repeat(17000)), 431, 'Error', 'header too large');
    // Too large although its end came with it (17 KiB in all): the size decides first.
    const bigHead = (pad) => `GET /blob/x HTTP/1.1\r\nX-Pad: ${pad}\r\n\r\n`;
    const padding = 'p'.repeat(17 * 1024 - bigHead('').length);
    expect(await rawHttp(wsPort, bigHead(padding)), 431, 'Error', 'header too large');

    let { url } = await offer(pad, { size: 10, name: 'a.txt' });
    expect(await rawHttp(wsPort, putHead(url)), 411, 'Length Required', 'missing content-length');
    expect(await rawHttp(wsPort, putHead(url, 10), { body: Buffer.alloc(10) }), 404, 'Not Found', 'natv.clipExpired|');
    ({ url } = await offer(pad, { size: 10 }));
    expect(await rawHttp(wsPort, putHead(url, 0)), 413, 'Payload Too Large', 'natv.clipTooLarge|');
    // Refused at once while the client is still sending: the rest is drained
    // so that the answer arrives whole instead of a reset.
    ({ url } = await offer(pad, { size: 10 }));
    const early = await rawConnection(wsPort);
    early.socket.write(putHead(url, 1035));
    early.socket.write(Buffer.alloc(1035, 'z'));
    await early.ended;
    expect(parseResponse(early.data), 413, 'Payload Too Large', 'natv.clipTooLarge|');
    ({ url } = await offer(pad, { size: 10, name: 'slack.txt' }));
    const slack = await rawHttp(wsPort, putHead(url, 1034), { body: Buffer.alloc(1034, 'y') });
    assert.equal(slack.status, 200, slack.raw);

    // A listed file that is gone by the time it is fetched.
    ({ url } = await offer(pad, { size: 3, name: 'gone.txt' }));
    await rawHttp(wsPort, putHead(url, 3), { body: Buffer.from('abc') });
    const listed = (await ask(pad, 'clip_get')).payload.items[0];
    rmSync(join(received(dirs), 'gone.txt'));
    expect(await rawHttp(wsPort, `GET ${listed.url} HTTP/1.1\r\n\r\n`), 404, 'Not Found',
      'natv.clipRead|No such file or directory (os error 2)');
    assert.match(c.stderr, /\[clip\] http 404 failed: natv\.clipRead\|/);
  });
});

// One deadline (10 s) for the whole head: a byte every half second does not
// stretch it. Before giving up, the trickle would end its head (and get 404).
test('a head that stops coming, or trickles in, is answered with 408 once its time is up', { timeout: 60000 }, async () => {
  await withCompanion(async ({ wsPort }) => {
    const stopped = await rawConnection(wsPort);
    stopped.socket.write('GET /blob/abc HTTP/1.1\r\n');
    const trickle = await rawConnection(wsPort);
    trickle.socket.write('GET /blob/abc HTTP/1.1\r\n');
    const started = Date.now();
    const dripping = setInterval(() => {
      if (trickle.isClosed) return;
      trickle.socket.write(Date.now() - started < 25000 ? 'X' : ':\r\n\r\n');
    }, 500);
    try {
      for (const conn of [stopped, trickle]) {
        await conn.ended;
        const answer = parseResponse(conn.data);
        assert.equal(answer.status, 408, conn.data);
        assert.deepEqual(answer.json, { error: 'timeout' });
      }
    } finally {
      clearInterval(dripping);
    }
  });
});

test('received files never replace or write through anything, whatever their names', async () => {
  await withCompanion(async ({ c, wsPort, dirs }) => {
    const pad = await Pad.connect(wsPort);
    await pad.received(2);
    const upload = async (name, text) => {
      const { url } = await offer(pad, { kind: 'file', size: text.length, name });
      return rawHttp(wsPort, putHead(url, text.length), { body: Buffer.from(text) });
    };
    const folder = received(dirs);
    assert.equal((await upload('photo.png', 'one')).json.path, join(folder, 'photo.png'));
    assert.equal((await upload('photo.png', 'two')).json.path, join(folder, 'photo (2).png'));
    assert.equal((await upload('photo.png', 'three')).json.path, join(folder, 'photo (3).png'));
    assert.equal((await upload('notes', 'n')).json.path, join(folder, 'notes'));
    assert.equal((await upload('notes', 'n2')).json.path, join(folder, 'notes (2)'));
    assert.equal(readFileSync(join(folder, 'photo.png'), 'utf8'), 'one');

    assert.equal((await upload('../../.bashrc', 'x')).json.path, join(folder, 'bashrc'));
    assert.equal((await upload('..\\..\\evil\u0001:*.sh', 'x')).json.path, join(folder, 'evil.sh'));
    assert.equal((await upload('..', 'x')).json.path, join(folder, 'file'));

    const outside = join(dirs.root, 'outside.txt');
    writeFileSync(outside, 'keep');
    symlinkSync(outside, join(folder, 'target.txt'));
    assert.equal((await upload('target.txt', 'new')).json.path, join(folder, 'target (2).txt'));
    assert.equal(readFileSync(outside, 'utf8'), 'keep');
    assert.ok(!readdirSync(folder).some((n) => n.endsWith('.part')));
  });
});

test('a received-files folder that cannot be created is a write error', async () => {
  const blocker = join(process.env.TMPDIR ?? '/tmp', `velmora-not-a-folder-${process.pid}`);
  writeFileSync(blocker, '');
  try {
    await withCompanion(async ({ c, wsPort }) => {
      const pad = await Pad.connect(wsPort);
      await pad.received(2);
      const { url } = await offer(pad, { kind: 'file', size: 3, name: 'a.txt' });
      const answer = await rawHttp(wsPort, putHead(url, 3), { body: Buffer.from('abc') });
      assert.equal(answer.status, 500);
      assert.equal(answer.json.error, 'natv.clipWrite|Not a directory (os error 20)');
    }, { env: { XDG_DOWNLOAD_DIR: blocker } });
  } finally {
    rmSync(blocker, { force: true });
  }
});

test('read_clipboard_files lists the files on the clipboard, and nothing once it holds text', async () => {
  await withCompanion(async ({ c, wsPort, dirs }) => {
    const pad = await Pad.connect(wsPort);
    await pad.received(2);
    assert.deepEqual((await c.ipc('read_clipboard_files')).body, { ok: [] });
    const { url } = await offer(pad, { kind: 'file', size: 3, name: 'notes.txt' });
    assert.equal((await rawHttp(wsPort, putHead(url, 3), { body: Buffer.from('abc') })).status, 200);
    assert.deepEqual((await c.ipc('read_clipboard_files')).body, { ok: [join(received(dirs), 'notes.txt')] });
    assert.equal((await ask(pad, 'clip_set', { text: 'hello' })).payload.ok, true);
    assert.deepEqual((await c.ipc('read_clipboard_files')).body, { ok: [] });
    await pad.close();
  });
});
