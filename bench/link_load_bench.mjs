// Load driver for the device link, run by `make bench`: greeting latency,
// broadcast fan-out to many pads and the memory an idle pad costs, against
// the real program. Figures are printed, never judged: each fan-out figure
// is also given as a ratio to the same measure with one pad, taken in the
// same run.
import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { eventually, withCompanion } from '../tests/e2e/lib/companion.mjs';
import { Pad } from '../tests/e2e/lib/pad.mjs';

const PADS = Number(process.env.VELMORA_BENCH_PADS ?? 200);
const GREETINGS = 100;
const ROUNDS = 50;
const BURST = 100;

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const ms = (v) => `${v.toFixed(2)} ms`;
const rssKiB = (pid) => Number(readFileSync(`/proc/${pid}/status`, 'utf8').match(/VmRSS:\s+(\d+)/)[1]);

// A layout of about 4.6 kB, the size of a typical board.
function sampleLayout(tag) {
  const buttons = [];
  for (let i = 0; buttons.length === 0 || JSON.stringify({ buttons }).length < 4500; i++) {
    buttons.push({ id: `btn_${i}`, label: `Button ${i}`, actionType: 'shortcut', shortcutValue: 'Ctrl+Shift+K', color: '#1a2b3c', icon: 'mdi:play' });
  }
  return { activeBoardId: 'board_1', tag, boards: [{ id: 'board_1', name: 'Board 1', buttons }] };
}

// Resolves with the time at which `pad` next receives a message tagged `tag`.
function arrival(pad, tag) {
  return new Promise((resolve) => {
    const onMessage = (data) => {
      if (data.toString().includes(`"tag":"${tag}"`)) {
        pad.ws.off('message', onMessage);
        resolve(performance.now());
      }
    };
    pad.ws.on('message', onMessage);
  });
}

async function greetingLatency(wsPort) {
  const hello = [];
  const layout = [];
  for (let i = 0; i < GREETINGS; i++) {
    const start = performance.now();
    const pad = await Pad.connect(wsPort);
    await pad.received(1, { intervalMs: 1 });
    hello.push(performance.now() - start);
    await pad.received(2, { intervalMs: 1 });
    layout.push(performance.now() - start);
    await pad.close();
  }
  return { hello, layout };
}

// One broadcast at a time: from the save command's start to each pad's receipt.
async function deliveryLatency(c, pads, label) {
  const latencies = [];
  for (let r = 0; r < ROUNDS; r++) {
    const tag = `${label}-${r}`;
    const arrivals = pads.map((p) => arrival(p, tag));
    const start = performance.now();
    await c.ipc('save_layout_config', { layout: sampleLayout(tag) });
    for (const t of await Promise.all(arrivals)) latencies.push(t - start);
  }
  return latencies;
}

// Broadcasts back to back: deliveries per second over all pads.
async function throughput(c, pads) {
  const last = `burst-${BURST - 1}`;
  const done = pads.map((p) => arrival(p, last));
  const start = performance.now();
  for (let i = 0; i < BURST; i++) await c.ipc('save_layout_config', { layout: sampleLayout(`burst-${i}`) });
  const end = Math.max(...(await Promise.all(done)));
  return (BURST * pads.length) / ((end - start) / 1000);
}

await withCompanion(async ({ c, wsPort }) => {
  const pid = c.child.pid;
  console.log(`layout size: ${JSON.stringify(sampleLayout('x')).length} bytes; pads: ${PADS}`);

  const greet = await greetingLatency(wsPort);
  console.log(`greeting (${GREETINGS} pads, one at a time): hello p50 ${ms(quantile(greet.hello, 0.5))} p99 ${ms(quantile(greet.hello, 0.99))}; ` +
    `layout p50 ${ms(quantile(greet.layout, 0.5))} p99 ${ms(quantile(greet.layout, 0.99))}`);

  const one = [await Pad.connect(wsPort)];
  await one[0].received(2);
  const single = await deliveryLatency(c, one, 'one');
  const singleRate = await throughput(c, one);
  await one[0].close();
  const connected = async () => (await c.ipc('get_active_connection_count')).body.ok;
  await eventually(async () => (await connected()) === 0);

  const before = rssKiB(pid);
  const pads = [];
  for (let i = 0; i < PADS; i++) pads.push(await Pad.connect(wsPort));
  await Promise.all(pads.map((p) => p.received(2)));
  await eventually(async () => (await connected()) === PADS);
  const after = rssKiB(pid);
  console.log(`memory: ${((after - before) / PADS).toFixed(1)} KiB per idle pad (RSS ${before} -> ${after} KiB)`);

  const fan = await deliveryLatency(c, pads, 'fan');
  const p50 = quantile(fan, 0.5);
  const p99 = quantile(fan, 0.99);
  console.log(`delivery, one broadcast at a time: 1 pad p50 ${ms(quantile(single, 0.5))} p99 ${ms(quantile(single, 0.99))}; ` +
    `${PADS} pads p50 ${ms(p50)} p99 ${ms(p99)} (x${(p50 / quantile(single, 0.5)).toFixed(1)} / x${(p99 / quantile(single, 0.99)).toFixed(1)})`);
  const rate = await throughput(c, pads);
  console.log(`fan-out, ${BURST} broadcasts back to back: ${Math.round(rate)} messages/s to ${PADS} pads; ` +
    `${Math.round(singleRate)} messages/s to 1 pad (x${(rate / singleRate).toFixed(1)})`);
  for (const p of pads) p.terminate();
});
