// The WebSocket port itself: the sniff that tells blob transfers from pads,
// with slow and split first bytes, and a port that cannot be bound.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:net';
import { performance } from 'node:perf_hooks';
import { spawn } from 'node:child_process';
import {
  BIN, Companion, companionEnv, eventually, freePort, makeHome, serverJson, withCompanion,
} from './lib/companion.mjs';
import { Pad, rawConnection, upgradeRequest } from './lib/pad.mjs';

// How long the companion looks at a connection's first bytes.
const SNIFF_WINDOW_MS = 2000;

const counts = (events) => events.filter((e) => e.event === 'client-count-changed').map((e) => e.payload.count);

// Waits until the companion has taken up a blob request on a connection
// opened now, and closed it: connections are accepted in order, so by then
// it has had its turn at every connection opened before.
async function afterServerTurn(wsPort) {
  const later = await rawConnection(wsPort);
  later.socket.write('GET /blob/abc HTTP/1.1\r\nHost: x\r\n\r\n');
  await later.ended;
}

test('a blob request is handed on whole, also when its first bytes come in pieces', async () => {
  await withCompanion(async ({ wsPort, events }) => {
    const split = await rawConnection(wsPort);
    split.socket.write('GET /bl');
    // A whole one on a later connection; once it is done the split one's
    // first piece has been looked at on its own.
    await afterServerTurn(wsPort);
    split.socket.write('ob/abc HTTP/1.1\r\nHost: x\r\n\r\n');
    // The blob handler has it whole: it knows no blob "abc".
    await split.ended;
    assert.match(split.data, /^HTTP\/1\.1 404 Not Found\r\n/);
    const pad = await Pad.connect(wsPort); // a pad after them is counted as the first
    await pad.received(2);
    await eventually(() => counts(events).length === 1);
    assert.deepEqual(counts(events), [1]);
    await pad.close();
  }, { listen: true });
});

test('a connection that stays silent or stops in a blob prefix becomes a pad after the sniff window', async () => {
  await withCompanion(async ({ c, wsPort, events }) => {
    const opened = performance.now();
    const silent = await rawConnection(wsPort);
    const prefix = await rawConnection(wsPort);
    prefix.socket.write('GET /bl');
    await eventually(() => counts(events).length >= 1, { timeoutMs: 4000 });
    const waited = performance.now() - opened;
    assert.ok(waited >= SNIFF_WINDOW_MS * 0.75, `registered after ${Math.round(waited)} ms`);
    // The two windows end together, so the counts 1 and 2 may come as one
    // notice: only the latest count says how many are registered.
    await eventually(() => counts(events).at(-1) === 2, { timeoutMs: 4000 });
    // Registered and waiting in the handshake, far from its deadline: both
    // are still there once a third has waited out a whole window of its own.
    const third = await rawConnection(wsPort);
    await eventually(() => counts(events).at(-1) === 3, { timeoutMs: 4000 });
    const seen = counts(events);
    assert.deepEqual(seen, [...new Set(seen)].sort(), `counts only rise: ${seen}`);
    assert.deepEqual(seen.slice(-2), [2, 3]);
    assert.equal((await c.ipc('get_active_connection_count')).body.ok, 3);
    for (const conn of [silent, prefix, third]) conn.socket.destroy();
    await eventually(async () => (await c.ipc('get_active_connection_count')).body.ok === 0);
  }, { listen: true });
});

test('"G" and an end is a pad whose handshake fails', async () => {
  await withCompanion(async ({ c, wsPort, events }) => {
    const opened = performance.now();
    const g = await rawConnection(wsPort);
    const port = g.socket.localPort;
    g.socket.end('G');
    // Nothing more can come after the end, yet the verdict waits for the window.
    await eventually(() => counts(events).length >= 1, { timeoutMs: 4000 });
    const waited = performance.now() - opened;
    assert.ok(waited >= SNIFF_WINDOW_MS * 0.75, `registered after ${Math.round(waited)} ms`);
    await eventually(() => counts(events).length === 2, { timeoutMs: 4000 });
    assert.deepEqual(counts(events), [1, 0]);
    await eventually(() => new RegExp(`\\[ws\\] connection 127\\.0\\.0\\.1:${port} failed: .+`).test(c.stderr));
  }, { listen: true });
});

test('a handshake split into pieces and one for any path but /blob/ is a pad', async () => {
  await withCompanion(async ({ wsPort }) => {
    const raw = await rawConnection(wsPort);
    const request = upgradeRequest(wsPort, { path: '/pads/one' });
    raw.socket.write(request.slice(0, 3));
    await afterServerTurn(wsPort);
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
  await withCompanion(async ({ c }) => {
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
  }, { wsPort }).finally(() => blocker.close());
});

test('the configured port is the one that listens', async () => {
  await withCompanion(async ({ c, wsPort }) => {
    assert.ok(c.stderr.split('\n').includes(`[ws] listening on ws://0.0.0.0:${wsPort}`));
    const info = (await c.ipc('get_server_info')).body.ok;
    assert.equal(info.runningWsPort, wsPort);
    assert.equal(info.wsBindError, null);
  });
});

// Already normalised, keys sorted: its compact form is what the pad must get.
const earlyLayout = {
  accentColor: null, activeBoardId: 'early',
  boards: [{ id: 'early', name: 'Sớm', pages: [{ buttons: [{ id: 'b1' }], id: 'page_1' }] }],
  buttons: [{ id: 'b1' }], cols: 3, pages: [{ buttons: [{ id: 'b1' }], id: 'page_1' }], rows: 3, theme: null,
};

test('the port listens before the dashboard exists, and a pad that connects at once waits and is served in full', async () => {
  const wsPort = await freePort();
  const dirs = makeHome({ files: { 'server.json': serverJson(wsPort), 'layout.json': JSON.stringify(earlyLayout) } });
  const child = spawn(BIN, [], { env: companionEnv(dirs), stdio: ['ignore', 'pipe', 'pipe'] });
  const c = new Companion(child, dirs);
  const listening = `[ws] listening on ws://0.0.0.0:${wsPort}\n`;
  try {
    // Connected the moment the line is written, while the rest is still being built.
    const opened = new Promise((resolve, reject) => {
      let seen = '';
      const onData = (d) => {
        seen += d;
        if (!seen.includes(listening)) return;
        child.stderr.off('data', onData);
        Pad.connect(wsPort).then(resolve, reject);
      };
      child.stderr.on('data', onData);
    });
    const pad = await opened;
    const [hello] = await pad.received(2);
    assert.equal(hello.type, 'hello');
    assert.equal(pad.raw[1], JSON.stringify({ type: 'sync_layout', payload: earlyLayout }));
    await pad.roundTrip();
    await eventually(() => c.stderr.includes('[app] dashboard on '), { what: 'the dashboard' });
    assert.ok(c.stderr.indexOf(listening) < c.stderr.indexOf('[app] dashboard on '), c.stderr);
    await eventually(() => c.stderr.includes(`[ws] client connected: ${pad.conn}\n`));
    await pad.close();
  } finally {
    await c.stop();
    dirs.cleanup();
  }
});
