// The WebSocket port itself: the sniff that tells blob transfers from pads,
// with slow and split first bytes, and a port that cannot be bound.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:net';
import { setTimeout as sleep } from 'node:timers/promises';
import { eventually, freePort, makeHome, startCompanion } from './lib/companion.mjs';
import { Pad, rawConnection, upgradeRequest, withLinkCompanion } from './lib/pad.mjs';

const counts = (dash) => dash.events.filter((e) => e.event === 'client-count-changed').map((e) => e.payload.count);

test('a blob request is handed on whole, also when its first bytes come slowly', async () => {
  await withLinkCompanion(async (c, wsPort) => {
    const dash = await c.listen();
    const whole = await rawConnection(wsPort);
    whole.socket.write('GET /blob/abc HTTP/1.1\r\nHost: x\r\n\r\n');
    const split = await rawConnection(wsPort);
    split.socket.write('GET /bl');
    await sleep(1000);
    split.socket.write('ob/abc HTTP/1.1\r\nHost: x\r\n\r\n');
    // No blob handler is installed yet: the connection is closed unread.
    await whole.ended;
    await split.ended;
    const pad = await Pad.connect(wsPort); // a pad after them is counted as the first
    await pad.received(2);
    await eventually(() => counts(dash).length === 1);
    assert.deepEqual(counts(dash), [1]);
    await pad.close();
    dash.close();
  });
});

test('a connection that stays silent or stops in a blob prefix becomes a pad after the sniff window', async () => {
  await withLinkCompanion(async (c, wsPort) => {
    const dash = await c.listen();
    const silent = await rawConnection(wsPort);
    const prefix = await rawConnection(wsPort);
    prefix.socket.write('GET /bl');
    await sleep(1000);
    assert.deepEqual(counts(dash), []);
    await eventually(() => counts(dash).length === 2, { timeoutMs: 4000 });
    // Registered and waiting in the handshake, with no time limit.
    await sleep(500);
    assert.equal((await c.ipc('get_active_connection_count')).body.ok, 2);
    silent.socket.destroy();
    prefix.socket.destroy();
    await eventually(async () => (await c.ipc('get_active_connection_count')).body.ok === 0);
    dash.close();
  });
});

test('"G" and an end is a pad whose handshake fails', async () => {
  await withLinkCompanion(async (c, wsPort) => {
    const dash = await c.listen();
    const g = await rawConnection(wsPort);
    const port = g.socket.localPort;
    g.socket.end('G');
    await eventually(() => counts(dash).length === 2, { timeoutMs: 4000 });
    assert.deepEqual(counts(dash), [1, 0]);
    assert.match(c.stderr, new RegExp(`\\[ws\\] connection 127\\.0\\.0\\.1:${port} failed: .+`));
    dash.close();
  });
});

test('a handshake split into pieces and one for any path but /blob/ is a pad', async () => {
  await withLinkCompanion(async (c, wsPort) => {
    const raw = await rawConnection(wsPort);
    const request = upgradeRequest(wsPort, { path: '/pads/one' });
    raw.socket.write(request.slice(0, 3));
    await sleep(100);
    raw.socket.write(request.slice(3));
    await eventually(() => raw.data.includes('"type":"sync_layout"'));
    assert.match(raw.data, /^HTTP\/1\.1 101 /);
    raw.socket.destroy();
  });
});

test('a port that is taken is reported, and nothing listens', async () => {
  const wsPort = await freePort();
  const blocker = createServer();
  await new Promise((resolve) => blocker.listen(wsPort, '0.0.0.0', resolve));
  const dirs = makeHome({ files: { 'server.json': JSON.stringify({ wsPort, webEnabled: false, webPort: 8090 }) } });
  const c = await startCompanion(dirs);
  try {
    const message = `Failed to bind WebSocket TCP port ${wsPort}: Address already in use (os error 98)`;
    const info = await eventually(async () => {
      const r = (await c.ipc('get_server_info')).body.ok;
      return r.wsBindError ? r : null;
    });
    assert.equal(info.wsReady, false);
    assert.equal(info.runningWsPort, null);
    assert.deepEqual(info.wsBindError, { port: wsPort, error: message });
    assert.equal(info.port, wsPort);
    assert.ok(c.stderr.split('\n').includes(`[ws] ${message}`));
    assert.equal(c.stderr.includes('listening on ws://'), false);
  } finally {
    await c.stop();
    dirs.cleanup();
    blocker.close();
  }
});

test('the configured port is the one that listens', async () => {
  await withLinkCompanion(async (c, wsPort) => {
    assert.ok(c.stderr.split('\n').includes(`[ws] listening on ws://0.0.0.0:${wsPort}`));
    const info = (await c.ipc('get_server_info')).body.ok;
    assert.equal(info.runningWsPort, wsPort);
    assert.equal(info.wsBindError, null);
  });
});
