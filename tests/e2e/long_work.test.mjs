// Long work never holds the companion: commands that never end, commands
// that print without end, custom-data commands that leave children behind,
// and an update server that trickles, all against the real program with its
// real processes port. Memory is read as the peak resident size (VmHWM).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:https';
import { readFileSync, readdirSync, writeFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { BIN, eventually, makeHome, withCompanion } from './lib/companion.mjs';
import { makeCertificates, makeSigningKey, startInstalledCompanion } from './lib/update_server.mjs';

// Every simulated port but the processes one.
const SIM_BUT_PROCESSES = 'input,volume,capture,media,sound,clipboard,power,autostart';
const MiB = 1024 * 1024;

const stored = (id, extra) => ({ id, label: id, backgroundColor: '#222222', ...extra });
const custom = (id, readCommand, intervalMs = 500) => stored(id, { buttonKind: 'custom', customConfig: { readCommand, intervalMs } });
const layoutOf = (buttons) => ({
  activeBoardId: 'b1',
  boards: [{ id: 'b1', name: 'Main', buttons }, { id: 'b2', name: 'Two', buttons: [] }],
});

function writeLayout(dirs, buttons) {
  writeFileSync(join(dirs.appConfig, 'layout.json'), JSON.stringify(layoutOf(buttons)));
}

// {pid, ppid, pgid, state, comm} of every process, from /proc.
function processes() {
  const all = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try { stat = readFileSync(`/proc/${entry}/stat`, 'utf8'); } catch { continue; }
    const comm = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    all.push({ pid: Number(entry), state: fields[0], ppid: Number(fields[1]), pgid: Number(fields[2]), comm });
  }
  return all;
}

function commandLine(pid) {
  try { return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').filter(Boolean).join(' '); } catch { return ''; }
}

const childrenOf = (pid) => processes().filter((p) => p.ppid === pid);

// Live processes of the groups that the companion's children lead: the
// commands it runs and what they started.
function commandsOf(pid) {
  const leaders = new Set(childrenOf(pid).map((p) => p.pid));
  return processes().filter((p) => leaders.has(p.pgid) && p.state !== 'Z').map((p) => ({ ...p, line: commandLine(p.pid) }));
}

function peakRss(pid) {
  const kb = /VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
  return Number(kb[1]) * 1024;
}

// Resolves with what `promise` gives, or fails once `ms` have gone by.
async function within(ms, what, promise) {
  let timer;
  const late = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms} ms`)), ms); });
  try {
    return await Promise.race([promise, late]);
  } finally {
    clearTimeout(timer);
  }
}

// A message of `type` sent to `pad` from now on.
const nextOf = (pad, pred, ms = 1000) => pad.next(pred, { timeoutMs: ms });

test('commands that never end hold nothing: greeting, volume, board switch and dashboard still answer', async () => {
  const sleeper = stored('sleeper', { actionType: 'command', commandValue: 'sleep 60' });
  const go2 = stored('go2', { actionType: 'board', boardId: 'b2' });
  const volume = stored('vol', { actionType: 'media', mediaAction: 'set_volume', commandValue: '30' });
  const setup = (dirs) => { writeLayout(dirs, [sleeper, go2, volume]); return {}; };
  let sleepers = [];
  try {
    await withCompanion(async ({ c, connect }) => {
      const pad = await connect({ greeting: true });
      for (let i = 0; i < 16; i++) pad.sendMessage('press', sleeper);
      const pid = c.child.pid;
      await eventually(() => {
        sleepers = commandsOf(pid).filter((p) => p.line === 'sleep 60');
        return sleepers.length === 16;
      }, { what: 'sixteen commands running' });

      await within(1000, 'greeting of a new pad', connect({ greeting: true }));
      // The press sets the level; a request answers with the level as it is then.
      pad.sendMessage('press', volume);
      await within(1000, 'volume press', (async () => {
        for (;;) {
          pad.sendMessage('get_master_volume');
          const level = await nextOf(pad, (m) => m.type === 'master_volume');
          if (level.payload.volume === Math.fround(0.3)) return;
        }
      })());
      pad.sendMessage('press', go2);
      await nextOf(pad, (m) => m.type === 'sync_layout' && m.payload.activeBoardId === 'b2');
      const info = await within(1000, 'dashboard', c.ipc('get_server_info'));
      assert.equal(info.body.ok.wsReady, true);
      assert.equal(commandsOf(pid).filter((p) => p.line === 'sleep 60').length, 16, 'the commands still run');
    }, { setup, env: { VELMORA_SIM: SIM_BUT_PROCESSES } });
  } finally {
    for (const { pgid } of sleepers) { try { process.kill(-pgid, 'SIGKILL'); } catch { /* gone */ } }
  }
});

test('what a command prints is bounded as it is read: 1 GB of output, 100 MB of errors', async () => {
  const buttons = {
    loud: stored('loud', { actionType: 'command', commandValue: 'head -c 1000000000 /dev/zero' }),
    angry: stored('angry', { actionType: 'command', commandValue: "head -c 100000000 /dev/zero | tr '\\0' e >&2; exit 1" }),
  };
  const setup = (dirs) => { writeLayout(dirs, Object.values(buttons)); return {}; };
  await withCompanion(async ({ c, connect }) => {
    const pad = await connect({ greeting: true });
    const before = peakRss(c.child.pid);
    pad.sendMessage('press', buttons.angry);
    const toast = await nextOf(pad, (m) => m.type === 'toast', 30000);
    assert.equal(toast.payload.buttonId, 'angry');
    assert.equal(toast.payload.error, `${'e'.repeat(64 * 1024)}\u2026`);
    // A loud command that succeeds sends nothing; a command pressed after it
    // runs once it has ended (the steps of one button run in turn, its
    // presses do not), so wait for its shell to be gone.
    pad.sendMessage('press', buttons.loud);
    await eventually(() => commandsOf(c.child.pid).some((p) => p.comm === 'head'), { what: 'the loud command started' });
    await eventually(() => childrenOf(c.child.pid).length === 0, { timeoutMs: 60000, what: 'the loud command ended' });
    const grown = peakRss(c.child.pid) - before;
    assert.ok(grown < 32 * MiB, `peak memory grew by ${(grown / MiB).toFixed(1)} MiB`);
    await pad.roundTrip();
    assert.equal(pad.messages.filter((m) => m.type === 'toast').length, 1);
  }, { setup, env: { VELMORA_SIM: SIM_BUT_PROCESSES } });
});

test('custom-data commands: endless and huge outputs stay small, the shell ending gives its value at once', async () => {
  const buttons = [
    custom('endless', 'yes'),
    custom('blank-then-value', "yes '' | head -c 1000000000; echo value"),
    custom('nuls-then-value', 'head -c 1000000000 /dev/zero; echo value'),
  ];
  await withCompanion(async ({ c, dirs, connect }) => {
    const groups = join(dirs.root, 'groups');
    writeLayout(dirs, [...buttons, custom('background', `echo $$ >> '${groups}'; sleep 1000 & echo v`)]);
    const before = peakRss(c.child.pid);
    const pad = await connect();
    const connectedAt = Date.now();
    const valueOf = (id) => pad.messages.find((m) => m.type === 'custom_value' && m.payload.id === id)?.payload.value;

    await eventually(() => valueOf('background') !== undefined, { timeoutMs: 1000, intervalMs: 10, what: '"v" within 1 s' });
    assert.equal(valueOf('background'), 'v');
    assert.ok(Date.now() - connectedAt < 1000);
    // Its background sleep is ended with the shell's group.
    const group = Number(readFileSync(groups, 'utf8').split('\n')[0]);
    await eventually(() => !processes().some((p) => p.pgid === group && p.state !== 'Z'), { what: 'background child ended' });

    await eventually(() => valueOf('blank-then-value') !== undefined, { timeoutMs: 15000, what: 'value after 1 GB of blank lines' });
    assert.equal(valueOf('blank-then-value'), 'value');
    // NUL is no white space: that line comes first, cut to 80 characters.
    await eventually(() => valueOf('nuls-then-value') !== undefined, { timeoutMs: 15000, what: 'value after 1 GB of NULs' });
    assert.equal(valueOf('nuls-then-value'), '\u0000'.repeat(80));
    // `yes` is ended at its limit, with no value, and run again.
    const yesRuns = () => commandsOf(c.child.pid).filter((p) => p.line === 'yes').map((p) => p.pid);
    const first = await eventually(() => yesRuns()[0], { what: 'yes running' });
    await eventually(() => yesRuns().some((pid) => pid !== first), { timeoutMs: 8000, what: 'yes run again after its limit' });
    assert.equal(valueOf('endless'), undefined);

    const grown = peakRss(c.child.pid) - before;
    assert.ok(grown < 32 * MiB, `peak memory grew by ${(grown / MiB).toFixed(1)} MiB`);
    await pad.close();
  }, { env: { VELMORA_SIM: SIM_BUT_PROCESSES } });
});

test('custom-data commands that fail or time out leave no zombie', async () => {
  await withCompanion(async ({ c, dirs, connect }) => {
    const runs = join(dirs.root, 'runs');
    writeLayout(dirs, [
      custom('failing', `echo x >> '${runs}'; sh -c 'exit 0' & exit 3`),
      custom('stuck', 'sleep 0.2 & sleep 30'),
    ]);
    const pad = await connect();
    const count = () => (existsSync(runs) ? readFileSync(runs, 'utf8').split('\n').filter(Boolean).length : 0);
    await eventually(() => count() >= 20, { timeoutMs: 20000, what: 'twenty failed reads' });
    await eventually(() => commandsOf(c.child.pid).some((p) => p.line === 'sleep 30'), { what: 'stuck read running' });
    const zombies = () => childrenOf(c.child.pid).filter((p) => p.state === 'Z');
    assert.deepEqual(await eventually(() => (zombies().length === 0 ? [] : null), { timeoutMs: 1000 }) ?? zombies(), []);
    await pad.close();
  }, { env: { VELMORA_SIM: SIM_BUT_PROCESSES } });
});

// An HTTPS server that sends its answers at two bytes a second.
async function startTricklingServer(certs) {
  const routes = new Map();
  const timers = new Set();
  const seen = { requests: 0 };
  const server = createServer({ key: certs.key, cert: certs.cert }, (req, res) => {
    seen.requests += 1;
    res.writeHead(200, { 'Content-Type': 'application/json', 'Content-Length': 100000 });
    const timer = setInterval(() => res.write('  '), 1000);
    timers.add(timer);
    res.on('close', () => { clearInterval(timer); timers.delete(timer); });
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `https://127.0.0.1:${server.address().port}`;
  const close = () => {
    for (const t of timers) clearInterval(t);
    server.closeAllConnections();
    return new Promise((resolve) => server.close(resolve));
  };
  return { routes, origin, close, seen };
}

test('update checks against a trickling server do not delay a greeting, and give up at their time limit', async () => {
  const work = makeHome();
  const certs = makeCertificates(join(work.root, 'tls'));
  const key = makeSigningKey(work.root, 'release');
  const server = await startTricklingServer(certs);
  const session = await startInstalledCompanion({
    bin: BIN, endpoint: `${server.origin}/downloads/update.json`, server, certs, key, simulate: SIM_BUT_PROCESSES,
  });
  try {
    const checks = [];
    // Still pending when a failure ends the test: they end with the companion.
    for (let i = 0; i < 8; i++) checks.push(session.c.svc('updater.check').catch((error) => ({ error })));
    await eventually(() => server.seen.requests >= 4, { what: 'the checks reached the server' });
    for (let i = 0; i < 3; i++) {
      await within(1000, 'greeting while updates trickle', session.connect({ greeting: true }));
    }
    const info = await within(1000, 'dashboard', session.c.ipc('get_server_info'));
    assert.equal(info.body.ok.wsReady, true);
    // The manifest's whole transfer has a limit (30 s), however steadily its bytes trickle.
    const answer = await within(60000, 'a trickling check', checks[0]);
    assert.match(answer.body.err, /timed out/i);
  } finally {
    await session.stop();
    await server.close();
    work.cleanup();
  }
});
