// The live feeds against the real program with its real system information
// and processes ports: CPU and memory load for monitor buttons, and the
// values that user commands print for custom buttons.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { eventually, withCompanion } from './lib/companion.mjs';

// Every simulated port but system information and processes.
const SIM_BUT_FEEDS = 'input,volume,capture,media,sound,clipboard,power,autostart';

const monitor = (id, intervalMs) => ({
  id, label: id, backgroundColor: '#111111', buttonKind: 'monitor', monitorConfig: { metric: 'cpu', intervalMs },
});
const custom = (id, readCommand, intervalMs) => ({
  id, label: id, backgroundColor: '#111111', buttonKind: 'custom', customConfig: { readCommand, ...(intervalMs === undefined ? {} : { intervalMs }) },
});
const layoutOf = (buttons) => ({ activeBoardId: 'b1', boards: [{ id: 'b1', name: 'Main', buttons }], buttons });

// Arrival times of the messages of one type.
function arrivals(pad, type) {
  const seen = [];
  pad.ws.on('message', (data, isBinary) => {
    if (isBinary) return;
    const message = JSON.parse(data.toString());
    if (message.type === type) seen.push({ at: Date.now(), payload: message.payload });
  });
  return seen;
}

const gaps = (seen) => seen.slice(1).map((s, i) => s.at - seen[i].at);

function assertLoads(seen) {
  for (const { payload } of seen) {
    assert.deepEqual(Object.keys(payload).sort(), ['cpu_percent', 'ram_percent']);
    for (const value of Object.values(payload)) {
      assert.equal(typeof value, 'number');
      assert.ok(value >= 0 && value <= 100, `load ${value}`);
    }
  }
  assert.ok(seen.some(({ payload }) => payload.ram_percent > 0), 'this machine uses some memory');
}

// Live (not zombie) processes of the group, from /proc.
function liveGroupMembers(pgid) {
  const members = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try { stat = readFileSync(`/proc/${entry}/stat`, 'utf8'); } catch { continue; }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    if (Number(fields[2]) === pgid && fields[0] !== 'Z') members.push(Number(entry));
  }
  return members;
}

const lines = (file) => (existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean) : []);

test('metric updates follow the monitor buttons: 1 s, then the new period once 30 samples have gone by', async () => {
  const files = { 'layout.json': JSON.stringify(layoutOf([monitor('m1', 4000), monitor('m2', 200)])) };
  await withCompanion(async ({ c, dirs, connect }) => {
    const pad = await connect();
    const seen = arrivals(pad, 'metric_update');
    await eventually(() => seen.length >= 4, { timeoutMs: 8000 });
    assertLoads(seen);
    for (const gap of gaps(seen)) assert.ok(gap >= 700 && gap <= 1600, `gap ${gap} ms at a 1 s period`);
    // The period is read again after every 30 samples, not at once.
    writeFileSync(join(dirs.appConfig, 'layout.json'), JSON.stringify(layoutOf([monitor('m1', 2500)])));
    const changedAt = Date.now();
    await eventually(() => gaps(seen).some((gap) => gap >= 2000), { timeoutMs: 40000, intervalMs: 100 });
    const firstLong = gaps(seen).findIndex((gap) => gap >= 2000) + 1;
    const oldPeriodAfterChange = seen.slice(0, firstLong).filter((s) => s.at >= changedAt).length;
    assert.ok(oldPeriodAfterChange >= 10, `the old period held until the re-read (${oldPeriodAfterChange} samples)`);
    await eventually(() => seen.length >= firstLong + 2, { timeoutMs: 8000 });
    const later = gaps(seen.slice(firstLong - 1));
    for (const gap of later) assert.ok(gap >= 2200 && gap <= 3200, `gap ${gap} ms at a 2.5 s period`);
    await pad.close();
  }, { files, env: { VELMORA_SIM: SIM_BUT_FEEDS } });
});

test('custom values from real commands: first line trimmed and cut, none on time-out, edits within about 3 s; default metric period', async () => {
  await withCompanion(async ({ c, dirs, connect }) => {
    const hungPids = join(dirs.root, 'hung.pids');
    const buttons = [
      custom('trimmed', "printf '\\n   \\n\\t 42 %% \\nmore\\n'; exit 3", 500),
      custom('long', "printf '%0100d\\n' 7", 500),
      custom('stderr-only', 'echo 13 >&2', 500),
      custom('hung', `echo $$ >> '${hungPids}'; echo partial; sleep 30 & wait`, 500),
      custom('edited', 'echo before', 500),
    ];
    writeFileSync(join(dirs.appConfig, 'layout.json'), JSON.stringify(layoutOf(buttons)));
    const pad = await connect();
    const values = arrivals(pad, 'custom_value');
    const metrics = arrivals(pad, 'metric_update');
    const valueOf = (id) => values.filter((v) => v.payload.id === id).map((v) => v.payload.value);

    await eventually(() => valueOf('trimmed').length && valueOf('long').length && valueOf('edited').length, { timeoutMs: 8000 });
    assert.equal(valueOf('trimmed')[0], '42 %');
    assert.equal(valueOf('long')[0], '0'.repeat(80));
    assert.equal(valueOf('edited')[0], 'before');

    // The hung command: ended with its whole group after 5 s, no value, read again afterwards.
    await eventually(() => lines(hungPids).length >= 1, { timeoutMs: 5000 });
    const startedAt = Date.now();
    const pgid = Number(lines(hungPids)[0]);
    assert.ok(liveGroupMembers(pgid).length >= 2, 'the shell and its background sleep run');
    await eventually(() => liveGroupMembers(pgid).length === 0, { timeoutMs: 9000, intervalMs: 50 });
    assert.ok(Date.now() - startedAt >= 4500, 'not ended before its 5 s');

    // An edited command is run within about 3 s of the save.
    const edited = buttons.map((b) => (b.id === 'edited' ? custom('edited', 'echo after', 500) : b));
    assert.deepEqual((await c.ipc('save_layout_config', { layout: layoutOf(edited) })).body, { ok: null });
    const savedAt = Date.now();
    await eventually(() => valueOf('edited').includes('after'), { timeoutMs: 6000, intervalMs: 20 });
    const tookMs = values.find((v) => v.payload.value === 'after').at - savedAt;
    assert.ok(tookMs <= 4000, `edit took ${tookMs} ms`);

    await eventually(() => lines(hungPids).length >= 2, { timeoutMs: 5000 });
    assert.deepEqual(valueOf('hung'), [], 'a timed-out read sends nothing, not even what it printed');
    assert.deepEqual(valueOf('stderr-only'), []);
    assert.ok(valueOf('trimmed').length >= 3, 'read again at its interval');

    // No monitor buttons: the default period of 5 s.
    await eventually(() => metrics.length >= 2, { timeoutMs: 12000 });
    assertLoads(metrics);
    for (const gap of gaps(metrics)) assert.ok(gap >= 4500 && gap <= 5800, `gap ${gap} ms at the default period`);
    await pad.close();
  }, { env: { VELMORA_SIM: SIM_BUT_FEEDS } });
});

test('no custom command runs while no pad is connected', async () => {
  await withCompanion(async ({ c, dirs, connect }) => {
    const marks = join(dirs.root, 'runs');
    writeFileSync(join(dirs.appConfig, 'layout.json'), JSON.stringify(layoutOf([custom('marker', `echo run >> '${marks}'; echo seen`, 500)])));
    // A span of eight passes and four intervals in which nothing may run (absence cannot be waited for).
    await sleep(2000);
    assert.equal(existsSync(marks), false, 'ran with no pad connected');

    const pad = await connect();
    const values = arrivals(pad, 'custom_value');
    await eventually(() => values.length >= 1, { timeoutMs: 2000 });
    assert.deepEqual(values[0].payload, { id: 'marker', value: 'seen' });
    assert.ok(lines(marks).length >= 1);
    await pad.close();
    await eventually(async () => (await c.ipc('get_active_connection_count')).body.ok === 0);
    const runsWhenGone = lines(marks).length;
    await sleep(2000);  // the same span, after the last pad left
    assert.ok(lines(marks).length <= runsWhenGone + 1, 'at most the read that had already started');
  }, { env: { VELMORA_SIM: SIM_BUT_FEEDS } });
});
