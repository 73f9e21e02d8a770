// Floods of connections that say little or nothing, against the program with
// its limit of open descriptors lowered: the bounds on connections still
// waiting for their request, on relay sessions, and the descriptors kept
// back for pads and the dashboard let a pad and the dashboard in all along.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { connect as tcpConnect } from 'node:net';
import { readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { BIN, eventually, withCompanion } from './lib/companion.mjs';
import { Pad } from './lib/pad.mjs';
import { RELAY_PORT, relayLayout } from './lib/relay.mjs';

// The program under prlimit, which execs it: the child's pid is the program's.
const withDescriptorLimit = (limit) => ({ setup: () => ({ program: 'prlimit' }), args: [`--nofile=${limit}:${limit}`, '--', BIN] });

// One connection that writes `first` once connected and drops what it is
// sent; `closed` turns true when it ends (also when it never got in).
function open(port, localAddress, first) {
  return new Promise((resolve) => {
    const socket = tcpConnect({ host: '127.0.0.1', port, localAddress });
    const conn = { socket, closed: false, received: 0 };
    socket.on('data', (d) => { conn.received += d.length; });
    socket.on('close', () => { conn.closed = true; resolve(conn); });
    socket.on('error', () => {});
    socket.once('connect', () => {
      if (first) socket.write(first);
      resolve(conn);
    });
  });
}

// `count` connections spread over `addresses` in turn, a hundred at a time.
async function flood(port, addresses, count, first) {
  const conns = [];
  for (let opened = 0; opened < count; opened += 100) {
    const size = Math.min(100, count - opened);
    conns.push(...await Promise.all(Array.from({ length: size },
      (_, i) => open(port, addresses[(opened + i) % addresses.length], first))));
  }
  return conns;
}

const stillOpen = (conns) => conns.filter((conn) => !conn.closed).length;

const socketsOf = (pid) => readdirSync(`/proc/${pid}/fd`).filter((fd) => {
  try { return readlinkSync(`/proc/${pid}/fd/${fd}`).startsWith('socket:'); } catch { return false; }
}).length;

// `heads` blob requests that send a byte a second and never finish their
// head, and `relays` relay connections, from 50 loopback addresses (so the
// bounds on all of them and the descriptor share decide). The companion
// keeps at most `heldHeads` and `heldRelays`. Once the relay sessions it
// kept stream, a further wave is refused and leaves them streaming.
const floods = [
  { limit: 1024, heads: 1100, relays: 1100, heldHeads: 512, heldRelays: 64 },
  // 400 descriptors leave 272 for connections: fewer than the 512 waiting
  // ones the bound allows, so the share sheds the oldest of them.
  { limit: 400, heads: 1100, relays: 0, heldHeads: 272, heldRelays: 0 },
];

for (const { limit, heads: headCount, relays: relayCount, heldHeads, heldRelays } of floods) {
  test(`with ${limit} descriptors, ${headCount} slow blob heads and ${relayCount} relay connections leave a pad and the dashboard room`, async () => {
    await withCompanion(async ({ c, wsPort }) => {
      assert.match(readFileSync(`/proc/${c.child.pid}/limits`, 'utf8'), new RegExp(`Max open files\\s+${limit}\\s+${limit}\\s`));
      await eventually(() => c.stderr.includes('[audio] listening on tcp://0.0.0.0:8091\n'), { what: 'the relay listening' });
      const addresses = Array.from({ length: 50 }, (_, i) => `127.0.2.${i + 1}`);
      const heads = await flood(wsPort, addresses, headCount, 'GET /blob/');
      const drip = setInterval(() => { for (const head of heads) if (!head.closed) head.socket.write('x'); }, 1000);
      try {
        const relays = await flood(RELAY_PORT, addresses, relayCount);
        await eventually(() => stillOpen(heads) <= heldHeads && stillOpen(relays) <= heldRelays,
          { what: 'the floods held to their bounds', timeoutMs: 10000 });
        assert.ok(socketsOf(c.child.pid) < limit - 64, `${socketsOf(c.child.pid)} sockets open`);

        const started = Date.now();
        const pad = await Pad.connect(wsPort, { greeting: true });
        const greetedMs = Date.now() - started;
        assert.ok(greetedMs < 1000, `greeted after ${greetedMs} ms`);
        assert.equal((await c.ipc('get_server_info')).body.ok.wsReady, true);
        await pad.roundTrip();
        await pad.close();

        await eventually(() => /\[ws\] dropped connections still waiting for their request, oldest first: \d+, the last from 127\.0\.2\.\d+\n/.test(c.stderr),
          { what: 'the shed heads logged' });
        if (relayCount > 0) {
          const kept = relays.filter((relay) => !relay.closed);
          assert.equal(kept.length, heldRelays);
          await eventually(() => kept.every((relay) => relay.received > 0), { what: 'the kept sessions streaming' });
          const late = await flood(RELAY_PORT, addresses, 100);
          await eventually(() => stillOpen(late) === 0, { what: 'the late wave refused' });
          assert.ok(kept.every((relay) => !relay.closed), 'the streaming sessions stay');
          await eventually(() => /\[audio\] refused relay connections, the sessions' bound is reached: \d+, the last from 127\.0\.2\.\d+\n/.test(c.stderr),
            { what: 'the refusals logged' });
          assert.match(c.stderr, /\[audio\] dropped relay sessions that had not started, oldest first: \d+/);
          assert.doesNotMatch(c.stderr, /\[audio\] client .* ended:/);
        }
        assert.doesNotMatch(c.stderr, /Too many open files/);
        for (const relay of relays) relay.socket.destroy();
      } finally {
        clearInterval(drip);
        for (const head of heads) head.socket.destroy();
      }
    }, { ...withDescriptorLimit(limit), files: { 'layout.json': JSON.stringify(relayLayout({ relay: true })) } });
  }, { timeout: 60000 });
}
