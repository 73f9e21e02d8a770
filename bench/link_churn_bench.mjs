// Churn and flood driver for the WebSocket port, run by `make bench`: the
// same loads against the real program and against a bare Beast server that
// only accepts and greets (bench_bare_ws_server, built beside the program),
// in the same run, each figure also given as the program's ratio to the
// bare one. Figures are printed, never judged.
//   - memory: resident set before, with and after 2,000 pads;
//   - flood: the greeting delay of a real pad while 2,000 silent sockets
//     leave the sniff window;
//   - CPU of 500 clients that reconnect every 1.5 s: pads that take their
//     greeting, and sockets that send one byte of a blob request and wait.
// Clients come from many loopback addresses, as pads of a network do.
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { setTimeout as sleep } from 'node:timers/promises';
import { eventually, withCompanion } from '../tests/e2e/lib/companion.mjs';
import { Pad, rawConnection } from '../tests/e2e/lib/pad.mjs';

const PADS = 2000;
const FLOOD = 2000;
const CLIENTS = 500;
const RECONNECT_MS = 1500;
const CPU_SECONDS = 6;
const SNIFF_WINDOW_MS = 2000;
const PER_ADDRESS = 20; // below the bound on pending connections of one address
const TICKS_PER_SECOND = 100;

const addressOf = (i) => `127.0.${2 + Math.floor(i / PER_ADDRESS / 250)}.${1 + (Math.floor(i / PER_ADDRESS) % 250)}`;
const rssKiB = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
const cpuTicks = (pid) => {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return Number(fields[11]) + Number(fields[12]);
};
const socketsOf = (pid) => readdirSync(`/proc/${pid}/fd`).filter((fd) => {
  try { return readlinkSync(`/proc/${pid}/fd/${fd}`).startsWith('socket:'); } catch { return false; }
}).length;
const quantile = (values, q) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(q * values.length))];
const ratio = (ours, bare) => `x${(ours / bare).toFixed(2)}`;

async function inBatches(count, size, make) {
  const made = [];
  for (let i = 0; i < count; i += size) {
    made.push(...await Promise.all(Array.from({ length: Math.min(size, count - i) }, (_, j) => make(i + j))));
  }
  return made;
}

async function withBareServer(fn) {
  const program = join(dirname(process.env.VELMORA_BIN), 'bench_bare_ws_server');
  const child = spawn(program, [], { stdio: ['ignore', 'pipe', 'inherit'] });
  const port = await new Promise((resolve, reject) => {
    child.once('error', reject);
    child.stdout.on('data', (d) => { const m = /listening (\d+)/.exec(d.toString()); if (m) resolve(Number(m[1])); });
  });
  try {
    return await fn({ pid: child.pid, port });
  } finally {
    child.kill('SIGKILL');
  }
}

// Until the server holds no more sockets than before the load.
const settled = ({ pid, idle }) => eventually(() => socketsOf(pid) <= idle + 2, { what: 'every client gone', timeoutMs: 30000 });

// Resident set before, with and after PADS greeted pads.
async function churnMemory({ pid, port, idle }) {
  const before = rssKiB(pid);
  const pads = await inBatches(PADS, 100, (i) => Pad.connect(port, { greeting: true, localAddress: addressOf(i) }));
  const withPads = rssKiB(pid);
  await Promise.all(pads.map((p) => p.close()));
  await settled({ pid, idle });
  return { before, withPads, after: rssKiB(pid) };
}

// Greeting delays of pads that connect one after another, every 100 ms,
// while FLOOD silent sockets opened just before leave the sniff window.
async function floodDelay({ port }) {
  const opened = performance.now();
  const flood = await inBatches(FLOOD, 200, (i) => rawConnection(port, { localAddress: addressOf(i) }));
  const delays = [];
  while (performance.now() - opened < SNIFF_WINDOW_MS + 1500) {
    const start = performance.now();
    const pad = await Pad.connect(port, { greeting: true });
    delays.push(performance.now() - start);
    await pad.close();
    await sleep(100);
  }
  for (const s of flood) s.socket.destroy();
  return delays;
}

// CPU ticks of the server while CLIENTS clients each run `visit` and come
// back RECONNECT_MS after they started it, for CPU_SECONDS.
async function reconnectCpu({ pid }, visit) {
  const end = performance.now() + CPU_SECONDS * 1000;
  const before = cpuTicks(pid);
  const started = performance.now();
  await Promise.all(Array.from({ length: CLIENTS }, async (_, i) => {
    await sleep((i * RECONNECT_MS) / CLIENTS); // spread over the period
    while (performance.now() < end) {
      const begun = performance.now();
      await visit(addressOf(i)).catch(() => {});
      await sleep(Math.max(0, RECONNECT_MS - (performance.now() - begun)));
    }
  }));
  const seconds = (performance.now() - started) / 1000;
  return ((cpuTicks(pid) - before) / TICKS_PER_SECOND / seconds) * 100; // % of one core
}

const greetedPad = (port) => async (localAddress) => {
  const pad = await Pad.connect(port, { greeting: true, localAddress });
  await pad.close();
};
// One byte of "GET /blob/", then nothing until it leaves.
const prefixOnly = (port) => async (localAddress) => {
  const conn = await rawConnection(port, { localAddress });
  conn.socket.write('G');
  await sleep(RECONNECT_MS - 100);
  conn.socket.destroy();
};

// A load that stalls (a connect that the kernel keeps retrying) ends the
// driver with what it was doing, rather than holding `make bench`.
const STALL_MS = 240_000;
let phase = 'start';
setTimeout(() => { console.error(`stalled in: ${phase}`); process.exit(1); }, STALL_MS).unref();
const progress = (what) => { phase = what; process.stderr.write(`${new Date().toISOString()} ${what}\n`); };

async function measure(where, name) {
  const server = { ...where, idle: socketsOf(where.pid) };
  progress(`${name}: memory`);
  const memory = await churnMemory(server);
  progress(`${name}: flood`);
  const delays = await floodDelay(server);
  await settled(server);
  progress(`${name}: reconnecting pads`);
  const padCpu = await reconnectCpu(server, greetedPad(server.port));
  await settled(server);
  progress(`${name}: reconnecting prefixes`);
  const prefixCpu = await reconnectCpu(server, prefixOnly(server.port));
  return { memory, delays, padCpu, prefixCpu };
}

let ours;
await withCompanion(async ({ c, wsPort }) => { ours = await measure({ pid: c.child.pid, port: wsPort }, 'companion'); });
const bare = await withBareServer((server) => measure(server, 'bare'));

const perPad = (m) => (m.withPads - m.before) / PADS;
const kept = (m) => m.after - m.before;
console.log(`memory, ${PADS} pads: ${perPad(ours.memory).toFixed(1)} KiB per pad, ${kept(ours.memory)} KiB kept after they left ` +
  `(RSS ${ours.memory.before} -> ${ours.memory.withPads} -> ${ours.memory.after} KiB); bare ${perPad(bare.memory).toFixed(1)} KiB per pad, ` +
  `${kept(bare.memory)} KiB kept (${ratio(perPad(ours.memory), perPad(bare.memory))} per pad)`);
const p50 = (d) => quantile(d, 0.5);
const max = (d) => Math.max(...d);
console.log(`greeting behind ${FLOOD} silent sockets leaving the sniff window: p50 ${p50(ours.delays).toFixed(1)} ms, ` +
  `max ${max(ours.delays).toFixed(1)} ms; bare p50 ${p50(bare.delays).toFixed(1)} ms, max ${max(bare.delays).toFixed(1)} ms ` +
  `(${ratio(p50(ours.delays), p50(bare.delays))} / ${ratio(max(ours.delays), max(bare.delays))})`);
console.log(`CPU, ${CLIENTS} pads reconnecting every ${RECONNECT_MS} ms: ${ours.padCpu.toFixed(1)}% of a core; ` +
  `bare ${bare.padCpu.toFixed(1)}% (${ratio(ours.padCpu, bare.padCpu)})`);
console.log(`CPU, ${CLIENTS} clients sending "G" and reconnecting every ${RECONNECT_MS} ms: ${ours.prefixCpu.toFixed(1)}% of a core; ` +
  `bare ${bare.prefixCpu.toFixed(1)}% (${ratio(ours.prefixCpu, bare.prefixCpu)})`);
