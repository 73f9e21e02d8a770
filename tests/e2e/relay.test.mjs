// The audio relay's listeners on port 8091 against raw TCP and UDP clients:
// they run exactly while the layout holds a relay button, TCP alone when the
// UDP port is taken, and a taken TCP port is reported to the log and the pads.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { eventually, withCompanion } from './lib/companion.mjs';
import {
  holdTcpPort, holdUdpPort, registration, relayConnection, relayLayout, tcpProbe, udpClient, udpPortTaken,
} from './lib/relay.mjs';

const BIND_ERROR = 'natv.audioBind|8091: Address already in use (os error 98)';
const storedRelayLayout = { 'layout.json': JSON.stringify(relayLayout({ relay: true })) };
const count = (text, line) => text.split('\n').filter((l) => l === line).length;
const save = async (c, relay) => assert.deepEqual((await c.ipc('save_layout_config', { layout: relayLayout({ relay }) })).body, { ok: null });

test('the listeners follow the layout: none without a relay button, both after a save that adds one, none after one that removes it', async () => {
  await withCompanion(async ({ c }) => {
    await save(c, false);
    assert.equal(await tcpProbe(), 'ECONNREFUSED');
    assert.equal(await udpPortTaken(), false);

    await save(c, true);
    // Bound before the command answers.
    assert.equal(await tcpProbe(), 'open');
    assert.equal(await udpPortTaken(), true);
    await eventually(() => c.stderr.includes('[audio] listening on udp://0.0.0.0:8091\n'));
    assert.ok(c.stderr.includes('[audio] listening on tcp://0.0.0.0:8091\n[audio] listening on udp://0.0.0.0:8091\n'));

    // A save that still holds one leaves the running relay alone.
    await save(c, true);
    assert.equal(await tcpProbe(), 'open');

    await save(c, false);
    assert.equal(await tcpProbe(), 'ECONNREFUSED');
    assert.equal(await udpPortTaken(), false);

    // And it starts again.
    await save(c, true);
    assert.equal(await tcpProbe(), 'open');
    await eventually(() => count(c.stderr, '[audio] listening on udp://0.0.0.0:8091') === 2);
    assert.equal(count(c.stderr, '[audio] listening on tcp://0.0.0.0:8091'), 2);
  });
});

test('a stored layout with a relay button starts the relay at start-up; a connection is served by a session', async () => {
  await withCompanion(async ({ c }) => {
    await eventually(() => c.stderr.includes('[audio] listening on udp://0.0.0.0:8091\n'));
    assert.equal(await udpPortTaken(), true);
    const conn = await relayConnection();
    conn.socket.write(Buffer.from('VLH2\x02\x01\x01\xff', 'latin1'));
    await eventually(() => conn.data.length >= 20, { what: 'the stream header' });
    assert.equal(conn.data.toString('latin1', 0, 4), 'VLA2');
    conn.socket.destroy();
    await conn.ended;
  }, { files: storedRelayLayout });
});

test('with the UDP port taken the relay runs on TCP alone', async () => {
  const udp = await holdUdpPort();
  try {
    await withCompanion(async ({ c }) => {
      await save(c, true);
      assert.equal(await tcpProbe(), 'open');
      await eventually(() => c.stderr.includes('[audio] listening on tcp://0.0.0.0:8091\n'));
      await eventually(() => c.stderr.includes(
        '[audio] udp port 8091 unavailable, v2 clients will use tcp: Address already in use (os error 98)\n'));
      assert.ok(!c.stderr.includes('listening on udp'));
    });
  } finally {
    await udp.close();
  }
});

test('a taken TCP port: the save succeeds, the log and every pad hear why, and a later save retries', async () => {
  const blocker = await holdTcpPort();
  let released = false;
  try {
    await withCompanion(async ({ c, connect }) => {
      const pad = await connect({ greeting: true });
      await save(c, true);
      await eventually(() => c.stderr.includes(`[audio] sync audio server failed: ${BIND_ERROR}\n`));
      // The toast first, then the new layout.
      const toast = await pad.next((m) => m.type === 'toast' || m.type === 'sync_layout');
      assert.deepEqual(toast, { type: 'toast', payload: { error: BIND_ERROR, kind: 'error' } });
      assert.deepEqual((await pad.next((m) => m.type === 'sync_layout')).payload, relayLayout({ relay: true }));
      assert.ok(!c.stderr.includes('listening on tcp'));

      await blocker.close();
      released = true;
      await save(c, true);
      assert.equal(await tcpProbe(), 'open');
      await pad.close();
    });
  } finally {
    if (!released) await blocker.close();
  }
});

test('a taken TCP port at start-up is logged', async () => {
  const blocker = await holdTcpPort();
  try {
    await withCompanion(async ({ c }) => {
      await eventually(() => c.stderr.includes(`[audio] start audio server failed: ${BIND_ERROR}\n`));
    }, { files: storedRelayLayout });
  } finally {
    await blocker.close();
  }
});

test('registrations that name no session, short datagrams and other magics get no reply', async () => {
  await withCompanion(async ({ c }) => {
    await save(c, true);
    const client = await udpClient();
    await client.send(registration(0x12345678));
    await client.send(registration(0));
    await client.send(Buffer.from('VLU2\x01\x02\x03', 'latin1'));
    await client.send(Buffer.from('VLK2\x01\x02\x03\x04', 'latin1'));
    // Once the relay stops, the system itself answers the next datagram
    // (port unreachable): nothing can reply to the earlier ones after that.
    await save(c, false);
    await eventually(async () => {
      await client.send(registration(1));
      return client.errors.includes('ECONNREFUSED');
    });
    assert.deepEqual(client.replies, []);
    await client.close();
  });
});
