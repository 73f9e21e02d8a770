// The device link as pads meet it: the greeting, the registry as the
// dashboard sees it, envelope strictness, broadcasts, lag, the kick and the
// Origin rule of the handshake.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync, readlinkSync, rmSync, statSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { hostname } from 'node:os';
import { eventually, withCompanion } from './lib/companion.mjs';
import { Pad, rawConnection, upgradeRequest } from './lib/pad.mjs';

const pcName = () => hostname().replace(/(\.local)+$/, '');
const logHas = (c, line) => c.stderr.split('\n').includes(line);
const eventsNamed = (events, name) => events.filter((e) => e.event === name).map((e) => e.payload);

test('a pad is greeted with hello, then the layout, before any broadcast', async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const pad = await Pad.connect(wsPort);
    const [hello, layout] = await pad.received(2);
    assert.equal(pad.raw[0], JSON.stringify({
      type: 'hello',
      payload: { minClientProtocol: 1, name: pcName(), os: 'windows', protocol: 5, version: '26.11.2622' },
    }));
    assert.equal(hello.type, 'hello');
    assert.equal(layout.type, 'sync_layout');
    assert.equal(layout.payload.boards[0].id, 'board_1');
    const port = pad.ws._socket.localPort;
    await eventually(() => logHas(c, `[ws] client connected: 127.0.0.1:${port}`));
    await pad.close();
    await eventually(() => logHas(c, `[ws] client closed: 127.0.0.1:${port}`));
  });
});

test('an unreadable layout.json greets with the plain default layout', async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const pad = await Pad.connect(wsPort, { path: '/any/path?x=1' });
    const [, layout] = await pad.received(2);
    assert.equal(layout.type, 'sync_layout');
    assert.equal('boards' in layout.payload, false);
    await pad.close();
  }, { files: { 'layout.json': '{"boards": [' } });
});

// Already normalised, keys sorted: its compact form is what a pad must get.
const storedLayout = (id) => ({
  accentColor: null, activeBoardId: id,
  boards: [{ id, name: 'Chụp hình', pages: [{ buttons: [{ id: 'b1' }], id: 'page_1' }] }],
  buttons: [{ id: 'b1' }], cols: 3, pages: [{ buttons: [{ id: 'b1' }], id: 'page_1' }], rows: 3, theme: null,
});

test('every greeting carries layout.json as it is at that moment, hand edits included', async () => {
  await withCompanion(async ({ dirs, connect }) => {
    const file = join(dirs.appConfig, 'layout.json');
    const greetingOf = async () => {
      const pad = await connect();
      await pad.received(2);
      await pad.close();
      return pad.raw[1];
    };
    const expected = () => `{"type":"sync_layout","payload":${JSON.stringify(JSON.parse(readFileSync(file, 'utf8')))}}`;
    const stamp = new Date('2026-01-01T00:00:00Z');
    utimesSync(file, stamp, stamp);
    assert.equal(await greetingOf(), expected());
    assert.equal(await greetingOf(), expected());
    // The same size and the same time stamp, other bytes.
    writeFileSync(file, JSON.stringify(storedLayout('bbb')));
    utimesSync(file, stamp, stamp);
    assert.equal(statSync(file).size, Buffer.byteLength(JSON.stringify(storedLayout('aaa'))));
    assert.equal(await greetingOf(), expected());
    assert.match(await greetingOf(), /"activeBoardId":"bbb"/);
    rmSync(file);
    assert.match(await greetingOf(), /"activeBoardId":"board_1"/);
  }, { files: { 'layout.json': JSON.stringify(storedLayout('aaa')) } });
});

test('the dashboard sees pads come and go, oldest first', async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const dash = await c.listen();
    const first = await Pad.connect(wsPort);
    await eventually(() => eventsNamed(dash.events, 'client-count-changed').length === 1);
    const second = await Pad.connect(wsPort);
    await eventually(() => eventsNamed(dash.events, 'client-count-changed').length === 2);
    const conn = (pad) => `127.0.0.1:${pad.ws._socket.localPort}`;

    const lists = eventsNamed(dash.events, 'clients-changed');
    assert.deepEqual(lists[1].map((v) => v.conn), [conn(first), conn(second)]);
    const view = lists[0][0];
    assert.deepEqual(Object.keys(view), ['conn', 'connectedAt', 'ip', 'name', 'platform', 'standby']);
    assert.deepEqual({ ...view, connectedAt: 0 },
      { conn: conn(first), connectedAt: 0, ip: '127.0.0.1', name: null, platform: null, standby: false });
    assert.ok(Math.abs(view.connectedAt - Date.now()) < 60_000);
    assert.deepEqual((await c.ipc('get_clients')).body.ok, lists[1]);
    assert.deepEqual((await c.ipc('get_active_connection_count')).body.ok, 2);

    await first.close();
    await second.close();
    await eventually(() => eventsNamed(dash.events, 'client-count-changed').at(-1)?.count === 0);
    // Each announcement: the list first, then the count. Changes close
    // together are announced together, so the two leavings may come as one.
    const names = dash.events.map((e) => e.event);
    assert.deepEqual(names, names.map((_, i) => (i % 2 ? 'client-count-changed' : 'clients-changed')));
    const counts = eventsNamed(dash.events, 'client-count-changed').map((p) => p.count);
    assert.ok([[1, 2, 1, 0], [1, 2, 0]].some((expected) => JSON.stringify(expected) === JSON.stringify(counts)), `${counts}`);
    assert.deepEqual(eventsNamed(dash.events, 'clients-changed').at(-1), []);
    assert.equal(eventsNamed(dash.events, 'audio-outputs-changed').length, 0);
    dash.close();
  });
});

// While no events socket is open the list is not sent at all, so a socket
// that opens later learns of the pads from the next change on.
test('an events socket opened after pads came sees them all from its first list on', async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const connections = async () => (await c.ipc('get_active_connection_count')).body.ok;
    const early = await Pad.connect(wsPort);
    await eventually(async () => (await connections()) === 1, { what: 'the early pad registered' });
    const first = await c.listen();
    const late = await Pad.connect(wsPort);
    await eventually(() => eventsNamed(first.events, 'clients-changed').length > 0, { what: 'a list' });
    assert.deepEqual(eventsNamed(first.events, 'clients-changed')[0].map((v) => v.conn), [early.conn, late.conn]);
    await new Promise((resolve) => { first.ws.once('close', resolve); first.close(); });

    await late.close();
    await eventually(async () => (await connections()) === 1, { what: 'the late pad gone' });
    const second = await c.listen();
    await early.close();
    await eventually(() => eventsNamed(second.events, 'client-count-changed').at(-1)?.count === 0);
    assert.deepEqual(eventsNamed(second.events, 'clients-changed').at(-1), []);
    second.close();
  });
});

test('a burst of connections is announced in a few events, not one per connection', async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const dash = await c.listen();
    // From ten loopback addresses, so that no address has more pending
    // connections than one is allowed.
    const silent = await Promise.all(Array.from({ length: 300 },
      (_, i) => rawConnection(wsPort, { localAddress: `127.0.0.${1 + (i % 10)}` })));
    const lastCount = () => eventsNamed(dash.events, 'client-count-changed').at(-1)?.count;
    await eventually(() => lastCount() === 300, { what: 'all 300 registered after the sniff window', timeoutMs: 10000 });
    for (const conn of silent) conn.socket.destroy();
    await eventually(() => lastCount() === 0, { what: 'all 300 gone' });
    const lists = eventsNamed(dash.events, 'clients-changed');
    assert.ok(lists.length < 60, `${lists.length} client lists for 600 changes`);
    assert.deepEqual(lists.at(-1), []);
    dash.close();
  });
});

test('only valid envelopes are handled; other frames change nothing and close nothing', async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const pad = await Pad.connect(wsPort);
    await pad.received(2);
    const deep = (n) => '['.repeat(n) + ']'.repeat(n);
    const invalid = [
      'not json', '{"type":"ping"', '{"type":"ping"} x', '["ping"]', '["ping",1,2]', '{"payload":1}', '{"type":5}',
      '{"type":"ping","type":"ping"}', '{"type":"ping","payload":1,"payload":2}', `["ping",${deep(127)}]`,
      '{"type":"Ping"}', '{"type":"no_such_type"}', '\uFEFF{"type":"ping"}',
    ];
    for (const f of invalid) pad.send(f);
    pad.send(Buffer.from('{"type":"ping"}'), { binary: true });
    pad.ws.ping();
    // The object with its keys in any order and an unknown key, the array
    // form, and the deepest nesting allowed.
    const valid = ['{"payload":{},"type":"ping","extra":1}', '["ping",null]', `["ping",${deep(126)}]`];
    for (const f of valid) pad.send(f);
    await pad.received(5);
    const layout = { boards: [], activeBoardId: 'after-junk' };
    assert.deepEqual((await c.ipc('save_layout_config', { layout })).body, { ok: null });
    await pad.received(6);
    assert.deepEqual(pad.raw.slice(2, 5), Array(3).fill('{"type":"pong","payload":null}'));
    assert.deepEqual(pad.messages[5], { type: 'sync_layout', payload: layout });
    assert.equal(pad.messages.length, 6);
    assert.equal(pad.ws.readyState, pad.ws.OPEN);
    assert.doesNotMatch(c.stderr, /error|failed/);
    await pad.close();
  });
});

// Objects 100 deep under long keys, thousands of repeats at the bottom: a
// reader that copied the path per repeat needed most of a gigabyte per frame.
test('a frame full of repeated keys deep down costs memory in proportion to its size', async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const pad = await Pad.connect(wsPort);
    await pad.received(2);
    const longKey = 'k'.repeat(1000);
    let value = '{' + Array(8000).fill('"r":0').join(',') + '}';
    for (let level = 99; level >= 0; level--) value = `{"${longKey}${level}":${value}}`;
    const frame = `{"type":"ping","payload":${value}}`;
    const peakKib = () => Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${c.child.pid}/status`, 'utf8'))[1]);
    const before = peakKib();
    for (let i = 0; i < 3; i++) pad.send(frame);
    await pad.received(5);
    assert.deepEqual(pad.messages.slice(2), Array(3).fill({ type: 'pong', payload: null }));
    const grownMib = (peakKib() - before) / 1024;
    assert.ok(grownMib < 64, `peak resident set grew by ${grownMib.toFixed(1)} MiB`);
    await pad.close();
  });
});

// A client frame as a pad writes it: FIN, text, masked (with a zero mask).
const maskedText = (text) => {
  const payload = Buffer.from(text);
  return Buffer.concat([Buffer.from([0x81, 0x80 | payload.length, 0, 0, 0, 0]), payload]);
};
const residentKib = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
const STALL_LINE = / took no byte for 30 s, closing$/;

test('a pad that sends 3,000 pings in one write and reads gets 3,000 pongs and stays', async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const pad = await Pad.connect(wsPort, { greeting: true });
    pad.ws._socket.write(Buffer.concat(Array.from({ length: 3000 }, () => maskedText('{"type":"ping"}'))));
    await pad.received(2 + 3000, { timeoutMs: 20000 });
    assert.deepEqual(new Set(pad.raw.slice(2)), new Set(['{"type":"pong","payload":null}']));
    await pad.roundTrip();
    assert.equal(pad.ws.readyState, pad.ws.OPEN);
    assert.doesNotMatch(c.stderr, /closing/);
    await pad.close();
  });
});

// With nothing read, the pongs fill the socket buffers and then the queue of
// direct replies; the companion then stops reading the pad's frames (they
// wait in the pad's own buffers), and once its socket has taken no byte for
// 30 s, closes it. Likewise for a pad that only falls behind the broadcasts
// of a large layout: the hub keeps a few, in bytes, not 256 of them.
test('a pad that never reads costs bounded memory and is closed once it has taken no byte for 30 s', async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const sender = await Pad.connect(wsPort, { greeting: true });
    const listener = await Pad.connect(wsPort, { greeting: true });
    const before = residentKib(c.child.pid);
    sender.ws._socket.pause();
    listener.ws._socket.pause();
    const pings = Buffer.concat(Array.from({ length: 5000 }, () => maskedText('{"type":"ping"}')));
    for (let i = 0; i < 20; i++) sender.ws._socket.write(pings);
    const filler = 'x'.repeat(4 << 20);
    for (let i = 0; i < 300; i++) {
      const layout = { boards: [], activeBoardId: `big-${i}`, filler };
      assert.deepEqual((await c.ipc('save_layout_config', { layout })).body, { ok: null });
    }
    const grownMib = (residentKib(c.child.pid) - before) / 1024;
    assert.ok(grownMib < 64, `resident set grew by ${grownMib.toFixed(1)} MiB`);
    for (const pad of [sender, listener]) {
      await eventually(() => c.stderr.split('\n').some((l) => l.startsWith(`[ws] client ${pad.conn} `) && STALL_LINE.test(l)),
        { what: `the close of ${pad.conn}`, timeoutMs: 45000 });
      pad.ws._socket.resume();
      await pad.closed;
    }
    assert.equal(c.stderr.split('\n').filter((l) => STALL_LINE.test(l)).length, 2);
    assert.doesNotMatch(c.stderr, /does not read its replies/);
    const other = await Pad.connect(wsPort, { greeting: true });
    await other.roundTrip();
    await other.close();
  });
}, { timeout: 300000 });

// The largest message any pad needs is a sound upload of 8 MiB; a frame
// that announces more is refused from its header, before its bytes come.
test('a frame larger than the largest message is refused from its header', async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const pad = await Pad.connect(wsPort, { greeting: true });
    const length = 11_184_812 + 65_536 + 1;
    const header = Buffer.alloc(14);
    header[0] = 0x81;
    header[1] = 0x80 | 127;
    header.writeBigUInt64BE(BigInt(length), 2);
    pad.ws._socket.write(header);
    const { code } = await pad.closed;
    assert.equal(code, 1009);
    await eventually(() => c.stderr.includes(`[ws] client ${pad.conn} error: `), { what: 'the read error logged' });
    const other = await Pad.connect(wsPort, { greeting: true });
    await other.roundTrip();
    await other.close();
  });
}, { timeout: 20000 });

test('a socket that never finishes its handshake is dropped after the deadline; descriptors are raised to the hard limit', async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const limits = readFileSync(`/proc/${c.child.pid}/limits`, 'utf8');
    const [, soft, hard] = /Max open files\s+(\S+)\s+(\S+)/.exec(limits);
    assert.equal(soft, hard);
    const trickle = await rawConnection(wsPort);
    trickle.socket.write('GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n');
    const pad = await Pad.connect(wsPort, { greeting: true }); // served meanwhile
    await trickle.ended; // the sniff window, then the handshake deadline (about 12 s in all)
    assert.equal(trickle.data, '');
    await eventually(() => /connection 127\.0\.0\.1:\d+ failed: .*time/i.test(c.stderr), { what: 'the log line of the dropped socket' });
    await pad.roundTrip();
    await pad.close();
  });
}, { timeout: 30000 });

// Sockets that connect and say nothing, `count` of them from each address
// in turn, opened a batch at a time; in opening order.
async function silentFlood(wsPort, addresses, count) {
  const flood = [];
  for (const localAddress of addresses) {
    for (let opened = 0; opened < count; opened += 100) {
      const batch = Array.from({ length: Math.min(100, count - opened) }, () => rawConnection(wsPort, { localAddress }));
      flood.push(...await Promise.all(batch));
    }
  }
  return flood;
}

const socketsOf = (pid) => readdirSync(`/proc/${pid}/fd`).filter((fd) => {
  try { return readlinkSync(`/proc/${pid}/fd/${fd}`).startsWith('socket:'); } catch { return false; }
}).length;

// Bounds on connections that are still sniffed or in their handshake: 32 per
// address, 512 in all; the oldest make room for the newest.
test('a flood of silent sockets is held to the newest few and a pad behind it still gets in', async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const idle = socketsOf(c.child.pid);
    const flood = await silentFlood(wsPort, ['127.0.0.1'], 2000);
    await eventually(() => flood.filter((s) => s.isClosed).length === 2000 - 32,
      { what: 'all but the newest 32 closed by the companion', timeoutMs: 20000 });
    assert.ok(flood[0].isClosed && !flood.at(-1).isClosed);
    assert.deepEqual(flood.slice(-32).map((s) => s.isClosed), Array(32).fill(false));
    assert.ok(socketsOf(c.child.pid) <= idle + 32 + 8, `${socketsOf(c.child.pid)} sockets, ${idle} before the flood`);

    const pad = await Pad.connect(wsPort, { greeting: true });
    await pad.roundTrip();
    await pad.close();

    // From many addresses, each below its own bound: the bound on all of them holds.
    const addresses = Array.from({ length: 20 }, (_, i) => `127.0.1.${i + 1}`);
    const spread = await silentFlood(wsPort, addresses, 30);
    await eventually(() => flood.concat(spread).filter((s) => !s.isClosed).length === 512,
      { what: 'the newest 512 left open', timeoutMs: 20000 });
    assert.ok(socketsOf(c.child.pid) <= idle + 512 + 8);
    assert.deepEqual(spread.slice(-480).map((s) => s.isClosed), Array(480).fill(false));
    const second = await Pad.connect(wsPort, { greeting: true });
    await second.roundTrip();
    await second.close();
    for (const s of flood.concat(spread)) s.socket.destroy();
  });
}, { timeout: 60000 });

test('a pad in standby receives layouts and its own replies but no other broadcast', async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const awake = await Pad.connect(wsPort);
    const dozing = await Pad.connect(wsPort);
    await awake.received(2);
    await dozing.received(2);
    const clientInfo = (standby) => JSON.stringify({ type: 'client_info', payload: { protocol: 5, standby } });
    dozing.send(clientInfo(true));
    await eventually(async () => (await c.ipc('get_clients')).body.ok.some((v) => v.standby));
    // A pad's bad accent colour is told to every pad as an error toast.
    awake.send('{"type":"set_accent","payload":{"color":"red"}}');
    await awake.received(3);
    assert.equal(awake.messages[2].type, 'toast');
    const layout = { boards: [], activeBoardId: 'standby' };
    await c.ipc('save_layout_config', { layout });
    dozing.send('{"type":"ping"}');
    await dozing.received(4);
    assert.deepEqual(dozing.types(), ['hello', 'sync_layout', 'sync_layout', 'pong']);
    dozing.send(clientInfo(false));
    await eventually(async () => !(await c.ipc('get_clients')).body.ok.some((v) => v.standby));
    awake.send('{"type":"set_accent","payload":{"color":"blue"}}');
    await dozing.received(5);
    assert.equal(dozing.messages[4].type, 'toast');
    await awake.close();
    await dozing.close();
  });
});

test('a kicked pad hears "kicked" and a Close frame and leaves the list', async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const dash = await c.listen();
    const pad = await Pad.connect(wsPort);
    await pad.received(2);
    const conn = `127.0.0.1:${pad.ws._socket.localPort}`;
    assert.deepEqual((await c.ipc('disconnect_client', { conn })).body, { ok: true });
    const { code } = await pad.closed;
    assert.equal(code, 1005); // a Close frame without a code
    assert.equal(pad.raw[2], '{"type":"kicked","payload":null}');
    assert.equal(pad.messages.length, 3);
    await eventually(() => eventsNamed(dash.events, 'client-count-changed').at(-1)?.count === 0);
    assert.deepEqual(eventsNamed(dash.events, 'clients-changed').at(-1), []);
    await eventually(() => logHas(c, `[ws] client ${conn} disconnected from dashboard`));
    assert.equal(c.stderr.includes(`client closed: ${conn}`), false);
    assert.deepEqual((await c.ipc('disconnect_client', { conn })).body, { ok: false });
    dash.close();
  });
});

test('a kicked pad that never answers the Close leaves the list at once', async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const raw = await rawConnection(wsPort);
    raw.socket.write(upgradeRequest(wsPort));
    await eventually(() => raw.data.includes('"sync_layout"'), { what: 'the greeting' });
    const conn = `127.0.0.1:${raw.socket.localPort}`;
    assert.ok((await c.ipc('get_clients')).body.ok.some((client) => client.conn === conn));
    assert.deepEqual((await c.ipc('disconnect_client', { conn })).body, { ok: true });
    await eventually(() => raw.data.includes('"kicked"'), { what: 'the kicked message' });
    assert.deepEqual((await c.ipc('get_clients')).body.ok.filter((client) => client.conn === conn), []);
    raw.socket.destroy();
  });
});

test('a pad that falls behind the hub gets the stored layout again', async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const slow = await Pad.connect(wsPort);
    await slow.received(2);
    const conn = `127.0.0.1:${slow.ws._socket.localPort}`;
    slow.ws.pause(); // stop reading: the kernel buffers fill, then the hub's 256
    const filler = 'x'.repeat(200_000);
    const total = 600;
    for (let i = 0; i < total; i++) {
      const layout = { boards: [], activeBoardId: `seq-${i}`, filler };
      assert.deepEqual((await c.ipc('save_layout_config', { layout })).body, { ok: null });
    }
    slow.ws.resume();
    const lagLine = await eventually(() => c.stderr.split('\n').find((l) => l.startsWith(`[ws] client ${conn} lagged by `)),
      { timeoutMs: 20000 });
    assert.match(lagLine, /^\[ws\] client 127\.0\.0\.1:\d+ lagged by \d+ messages, resyncing layout$/);
    const lost = Number(lagLine.match(/lagged by (\d+)/)[1]);
    // Everything else arrives: what was kept, the fresh layouts and the last broadcast.
    const last = await eventually(() => slow.messages.find((m) => m.payload?.activeBoardId === `seq-${total - 1}`),
      { timeoutMs: 20000 });
    assert.equal(last.type, 'sync_layout');
    assert.ok(lost > 0 && slow.messages.length < 2 + total + 1, `${lost} lost, ${slow.messages.length} received`);
    await slow.close();
  });
});

test('a web page may open the link only from this PC or a loopback address', async () => {
  await withCompanion(async ({ c, wsPort }) => {
    const cases = [
      { name: 'no Origin', headers: {}, ok: true },
      { name: 'loopback page', headers: { Origin: 'http://localhost:5173' }, ok: true },
      { name: 'page from the same host', headers: { Origin: `http://127.0.0.1:${wsPort}` }, ok: true },
      { name: 'app scheme', headers: { Origin: 'capacitor://localhost', Host: `evil.example:${wsPort}` }, ok: true },
      { name: 'foreign page', headers: { Origin: 'https://evil.example' }, ok: false },
      { name: 'sandboxed frame or file: page', headers: { Origin: 'null' }, ok: false },
      { name: 'rebound name', headers: { Origin: `http://evil.example:${wsPort}`, Host: `evil.example:${wsPort}` }, ok: false },
    ];
    for (const t of cases) {
      const attempt = Pad.connect(wsPort, { headers: t.headers });
      if (t.ok) {
        const pad = await attempt;
        assert.equal((await pad.received(1))[0].type, 'hello', t.name);
        await pad.close();
      } else {
        await assert.rejects(attempt, (e) => e.status === 403, t.name);
      }
    }
    await eventually(() => /\[ws\] connection 127\.0\.0\.1:\d+ failed: Origin not allowed: https:\/\/evil\.example/.test(c.stderr));
    await eventually(() => /\[ws\] connection 127\.0\.0\.1:\d+ failed: Origin not allowed: null\n/.test(c.stderr));
    await eventually(async () => (await c.ipc('get_active_connection_count')).body.ok === 0);
  });
});
