// The dashboard's first screen in headless Chromium, run by `make bench`:
// the time from navigation to the first board's tiles drawn with their
// icons, and the bytes transferred until then, from the companion's loopback
// dashboard and, in the same run, from nginx serving the same ui/dist
// statically (pre-compressed Brotli and gzip files beside the originals, the
// same caching rules for hashed assets). Cold: a fresh browser context (empty
// cache) per run; warm: a new tab of the context the cold run filled. Runs
// alternate between the two servers; figures are printed, never judged.
//
// "Drawn" is the animation frame after the moment every tile of the board
// holds its icon's SVG (an observer in the page watches from the start), in
// the page's own clock, whose origin is the start of the navigation. The
// bytes are the page's resource timing (transferSize: headers and encoded
// body, zero from the cache) of everything that had ended by then.
//
// nginx has no bridge: its page keeps the layout in the browser's storage,
// which the bench fills with the layout the companion holds, so both servers
// draw the same tiles.
import { cpSync, existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { brotliCompressSync, constants as zlib, gzipSync } from 'node:zlib';
import { companionSession } from '../tests/e2e/lib/companion.mjs';
import { startNginx } from './nginx.mjs';
import { launchBrowser, VIEWPORT } from '../tests/ui-browser/lib/browser.mjs';

const RUNS = 9;
const here = dirname(fileURLToPath(import.meta.url));
const DIST = join(here, '..', 'ui', 'dist');
const BROTLI_STATIC = '/usr/lib/nginx/modules/ngx_http_brotli_static_module.so';
const COMPRESSIBLE = /\.(html|js|css|json|svg|txt|map)$/;

// One board of twelve tiles whose icons come from every set the dashboard
// carries: mdi, lucide, material-symbols and the brand logos.
const ICONS = [
  'mdi:play-pause', 'mdi:volume-high', 'mdi:microphone-off', 'lucide:terminal', 'lucide:camera',
  'lucide:folder-open', 'material-symbols:home', 'material-symbols:mail', 'material-symbols:lock',
  'simple-icons:spotify', 'simple-icons:discord', 'simple-icons:firefox',
];
const TILES = ICONS.length;

function benchLayout() {
  const buttons = ICONS.map((icon, i) => ({
    id: `t${i}`, label: icon.split(':')[1], icon, x: (i % 6) * 2, y: Math.floor(i / 6) * 2, w: 2, h: 2,
    backgroundColor: '#334155', actionType: 'shortcut', shortcutValue: 'Ctrl+C',
  }));
  return JSON.stringify({
    activeBoardId: 'board_1',
    boards: [{ id: 'board_1', name: 'Bench', gridUnit: 2, rows: 4, cols: 12, pages: [{ id: 'page_1', name: 'One', buttons }] }],
  });
}

// In the page before its scripts: notes when every tile of the board has its
// icon drawn, and what had been transferred by then.
function watchFirstTiles(tiles) {
  const drawn = () => document.querySelectorAll('[data-testid="tile"] svg.iconify[data-testid="tile-icon"]').length >= tiles;
  const observer = new MutationObserver(() => {
    if (!drawn()) return;
    observer.disconnect();
    requestAnimationFrame(() => {
      const at = performance.now();
      const ended = performance.getEntriesByType('resource').filter((r) => r.responseEnd <= at);
      const [navigation] = performance.getEntriesByType('navigation');
      window.__firstTiles = {
        ms: at,
        bytes: navigation.transferSize + ended.reduce((sum, r) => sum + r.transferSize, 0),
        requests: 1 + ended.length,
      };
    });
  });
  observer.observe(document, { childList: true, subtree: true, attributes: true });
}

function fillStorage(layout) {
  if (localStorage.getItem('local_layout') === null) localStorage.setItem('local_layout', layout);
}

// A copy of ui/dist with .br and .gz beside every text file, Brotli at the
// quality the companion's asset packer uses.
function precompressedCopy(root) {
  const out = join(root, 'dist');
  cpSync(DIST, out, { recursive: true });
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      const path = join(dir, name);
      if (statSync(path).isDirectory()) walk(path);
      else if (COMPRESSIBLE.test(name)) {
        const plain = readFileSync(path);
        writeFileSync(`${path}.br`, brotliCompressSync(plain, {
          params: { [zlib.BROTLI_PARAM_QUALITY]: 9, [zlib.BROTLI_PARAM_LGWIN]: 24, [zlib.BROTLI_PARAM_SIZE_HINT]: plain.length },
        }));
        writeFileSync(`${path}.gz`, gzipSync(plain, { level: 9 }));
      }
    }
  };
  walk(out);
  return out;
}

async function startDistNginx(root) {
  const site = precompressedCopy(root);
  const brotli = existsSync(BROTLI_STATIC);
  const nginx = await startNginx(root, {
    main: brotli ? `load_module ${BROTLI_STATIC};` : '',
    what: 'nginx serving ui/dist',
    http: (port) => `include /etc/nginx/mime.types; tcp_nodelay on;
  gzip_static on; ${brotli ? 'brotli_static on;' : ''}
  server {
    listen 127.0.0.1:${port}; root ${site};
    location /assets/ { add_header Cache-Control "public, max-age=31536000, immutable"; }
    location = /index.html { add_header Cache-Control "no-store"; }
    location = / { add_header Cache-Control "no-store"; }
  }`,
  });
  return { ...nginx, encodings: brotli ? 'Brotli and gzip' : 'gzip' };
}

// One navigation in a new tab of `context`, until the tiles are drawn.
async function firstTiles(context, url) {
  const page = await context.newPage();
  try {
    await page.goto(url, { waitUntil: 'commit' });
    const handle = await page.waitForFunction(() => window.__firstTiles, null, { timeout: 60000, polling: 50 });
    return await handle.jsonValue();
  } finally {
    await page.close();
  }
}

// A cold run in a fresh context, then a warm one in a new tab of the same context.
async function coldAndWarm(browser, server) {
  const context = await browser.newContext({ viewport: VIEWPORT, locale: 'en-US' });
  try {
    await context.addInitScript(watchFirstTiles, TILES);
    await server.prepare(context);
    const cold = await firstTiles(context, server.url);
    const warm = await firstTiles(context, server.url);
    return { cold, warm };
  } finally {
    await context.close();
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const ms = (v) => `${v.toFixed(0)} ms`;
const kib = (v) => `${(v / 1024).toFixed(1)} KiB`;
const ratio = (ours, ref) => `x${(ours / ref).toFixed(2)}`;

function report(name, ours, ref) {
  const line = (what, pick, format) => {
    const a = ours.map(pick);
    const b = ref.map(pick);
    console.log(`${name}, ${what}: p50 ${format(median(a))} (${format(Math.min(...a))}–${format(Math.max(...a))}), ` +
      `nginx ${format(median(b))} (${format(Math.min(...b))}–${format(Math.max(...b))}), ratio ${ratio(median(a), median(b))}`);
  };
  line('navigation to first tiles drawn', (r) => r.ms, ms);
  line('bytes transferred by then', (r) => r.bytes, kib);
  line('requests by then', (r) => r.requests, String);
}

function entryScript() {
  const html = readFileSync(join(DIST, 'index.html'), 'utf8');
  const src = /<script[^>]+src="\.?\/?([^"]+)"/.exec(html)[1];
  return { name: src, bytes: statSync(join(DIST, src)).size };
}

if (!existsSync(join(DIST, 'index.html'))) throw new Error('ui/dist is not built (bash scripts/build-ui.sh)');
const layout = benchLayout();
const root = mkdtempSync(join(tmpdir(), 'velmora-first-screen-'));
const session = await companionSession({ files: { 'layout.json': layout } });
const nginx = await startDistNginx(root);
const browser = await launchBrowser();
try {
  const companion = {
    url: `${session.c.origin}/`,
    // Signed in through the companion's link: the session cookie, no page load.
    prepare: async (context) => { await context.request.get(session.c.url, { maxRedirects: 0 }); },
  };
  const reference = {
    url: `${nginx.origin}/`,
    prepare: (context) => context.addInitScript(fillStorage, layout),
  };
  // One round of each first, not counted: the program's and Chromium's first use.
  await coldAndWarm(browser, companion);
  await coldAndWarm(browser, reference);
  const ours = [];
  const ref = [];
  for (let i = 0; i < RUNS; i++) {
    ours.push(await coldAndWarm(browser, companion));
    ref.push(await coldAndWarm(browser, reference));
  }
  const entry = entryScript();
  console.log(`entry script ${entry.name}: ${kib(entry.bytes)} as built`);
  console.log(`${RUNS} runs of a board of ${TILES} tiles (mdi, lucide, material-symbols, brand icons) on loopback; ` +
    `nginx serves the same ui/dist with ${nginx.encodings} pre-compressed; the companion's figures include the bridge's ` +
    `calls (the page storage and the commands of the start); goal for the companion: under 300 ms`);
  report('cold cache', ours.map((r) => r.cold), ref.map((r) => r.cold));
  report('warm cache', ours.map((r) => r.warm), ref.map((r) => r.warm));
} finally {
  await browser.close();
  nginx.stop();
  await session.stop();
  rmSync(root, { recursive: true, force: true });
}
