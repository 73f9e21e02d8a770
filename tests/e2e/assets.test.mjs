// The embedded dashboard as the headless server hands it out: every built
// file byte for byte (the entry page with only the bridge script added), the
// content types, misses, the page's content-security policy, Brotli as
// stored, caching and HEAD (as curl sees them), and the sign-in's Host.
import { execFile } from 'node:child_process';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import { promisify } from 'node:util';
import { brotliDecompressSync } from 'node:zlib';
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { join, relative, sep } from 'node:path';
import { fileURLToPath } from 'node:url';
import { prerequisite, withCompanion } from './lib/companion.mjs';

const DIST = fileURLToPath(new URL('../../ui/dist', import.meta.url));

const TYPES = {
  html: 'text/html', js: 'text/javascript', css: 'text/css', png: 'image/png',
  woff: 'font/woff', woff2: 'font/woff2', svg: 'image/svg+xml', json: 'application/json',
};

function contentTypeOf(key) {
  const name = key.slice(key.lastIndexOf('/') + 1);
  const dot = name.lastIndexOf('.');
  return (dot >= 0 && TYPES[name.slice(dot + 1).toLowerCase()]) || 'application/octet-stream';
}

function distFiles(dir = DIST) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const path = join(dir, e.name);
    if (e.isDirectory()) return distFiles(path);
    return e.isFile() ? [{ key: '/' + relative(DIST, path).split(sep).join('/'), path }] : [];
  });
}

// The bodies of the inline scripts (a bare `<script>` tag) of a page.
function inlineScripts(html) {
  return [...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => m[1]);
}

function hashSource(text) {
  return `'sha256-${createHash('sha256').update(text, 'utf8').digest('base64')}'`;
}

const files = existsSync(DIST) ? distFiles() : [];
const dist = prerequisite(files.length > 0, 'no built dashboard in ui/dist (make ui)');

test('every built dashboard file is served as it is on disk', dist.options, async () => {
  dist.check();
  await withCompanion(async ({ c }) => {
    for (const { key, path } of files) {
      const res = await fetch(c.origin + key);
      assert.equal(res.status, 200, key);
      assert.equal(res.headers.get('content-type'), contentTypeOf(key), key);
      const served = Buffer.from(await res.arrayBuffer());
      const onDisk = readFileSync(path);
      if (contentTypeOf(key) !== 'text/html') {
        assert.ok(served.equals(onDisk), `${key}: ${served.length} bytes served, ${onDisk.length} on disk`);
        continue;
      }
      // A page differs from its file only by the injected inline scripts.
      let page = served.toString('utf8');
      const added = inlineScripts(page).filter((s) => !inlineScripts(onDisk.toString('utf8')).includes(s));
      assert.ok(added.length > 0, `${key}: no script injected`);
      for (const s of added) page = page.replace(`<script>${s}</script>`, '');
      assert.equal(page, onDisk.toString('utf8'), key);
    }
  });
});

test('"/" is the entry page, and a missing file is "asset not found"', dist.options, async () => {
  dist.check();
  await withCompanion(async ({ c }) => {
    const root = await fetch(c.origin + '/');
    const index = await fetch(c.origin + '/index.html');
    assert.equal(root.status, 200);
    assert.equal(root.headers.get('content-type'), 'text/html');
    assert.equal(await root.text(), await index.text());
    for (const key of ['/no/such.js', '/index.html/', '/INDEX.HTML', '/assets']) {
      const res = await fetch(c.origin + key);
      assert.equal(res.status, 404, key);
      assert.deepEqual(await res.json(), { err: `asset not found: ${key}` });
    }
  });
});

test('the entry page policy allows exactly its injected scripts', dist.options, async () => {
  dist.check();
  await withCompanion(async ({ c }) => {
    const res = await fetch(c.origin + '/index.html');
    const policy = res.headers.get('content-security-policy');
    assert.ok(policy, 'no Content-Security-Policy header');
    const directives = policy.split('; ');
    assert.deepEqual(directives.map((d) => d.split(' ')[0]),
      ['default-src', 'connect-src', 'img-src', 'style-src', 'script-src']);
    assert.equal(directives[1], `connect-src 'self' ws: wss: http: https: ipc: ${c.origin}`);
    assert.equal(directives[2], `img-src 'self' data: asset: ${c.origin}`);
    const hashes = directives[4].split(' ').filter((s) => s.startsWith("'sha256-"));
    const scripts = inlineScripts(await res.text());
    assert.ok(scripts.length > 0);
    for (const h of hashes) assert.equal(h.length, 53, h);
    assert.deepEqual([...hashes].sort(), scripts.map(hashSource).sort());
    // Other files carry no policy.
    const logo = files.find((f) => contentTypeOf(f.key) !== 'text/html');
    if (logo) assert.equal((await fetch(c.origin + logo.key)).headers.get('content-security-policy'), null);
  });
});

const run = promisify(execFile);

// One request made by curl: the status, the headers (names lower-cased) and
// the body's bytes as they came.
async function curl(args) {
  const dir = mkdtempSync(join(tmpdir(), 'velmora-curl-'));
  try {
    const head = join(dir, 'head');
    const body = join(dir, 'body');
    await run('curl', ['-sS', '-D', head, '-o', body, ...args]);
    const lines = readFileSync(head, 'latin1').split('\r\n').filter(Boolean);
    const headers = {};
    for (const line of lines.slice(1)) {
      const colon = line.indexOf(':');
      headers[line.slice(0, colon).trim().toLowerCase()] = line.slice(colon + 1).trim();
    }
    return { status: Number(lines[0].split(' ')[1]), headers, body: existsSync(body) ? readFileSync(body) : Buffer.alloc(0) };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

const YEAR = 'public, max-age=31536000, immutable';

test('files go as stored (Brotli) when accepted and plain otherwise, with their caching; HEAD answers like GET', dist.options, async () => {
  dist.check();
  const script = files.find((f) => /^\/assets\/index-[\w-]{8}\.js$/.test(f.key));
  assert.ok(script, 'the main script in ui/dist');
  const onDisk = readFileSync(script.path);
  await withCompanion(async ({ c }) => {
    const url = c.origin + script.key;
    const stored = await curl(['-H', 'Accept-Encoding: gzip, deflate, br', url]);
    assert.equal(stored.status, 200);
    assert.equal(stored.headers['content-encoding'], 'br');
    assert.equal(stored.headers.vary, 'Accept-Encoding');
    assert.equal(stored.headers['cache-control'], YEAR);
    assert.ok(stored.body.length < onDisk.length / 3, `${stored.body.length} bytes for ${onDisk.length}`);
    assert.ok(brotliDecompressSync(stored.body).equals(onDisk), 'the stored bytes decode to the built file');
    assert.ok((await curl(['--compressed', url])).body.equals(onDisk), 'curl decodes it to the built file');

    const plain = await curl([url]);
    assert.equal(plain.headers['content-encoding'], undefined);
    assert.ok(plain.body.equals(onDisk));
    assert.equal((await curl(['-H', 'Accept-Encoding: br;q=0', url])).headers['content-encoding'], undefined);

    for (const [encoding, length] of [[null, onDisk.length], ['br', stored.body.length]]) {
      const head = await curl(['-I', ...(encoding ? ['-H', `Accept-Encoding: ${encoding}`] : []), url]);
      assert.equal(head.status, 200, `HEAD ${encoding}`);
      assert.equal(Number(head.headers['content-length']), length, `HEAD ${encoding}`);
      assert.equal(head.headers['content-type'], 'text/javascript');
    }
    // Nothing follows the headers of a HEAD answer.
    const raw = await rawRequest(c.port, `HEAD ${script.key} HTTP/1.1\r\nHost: 127.0.0.1:${c.port}\r\nConnection: close\r\n\r\n`);
    assert.match(raw, /^HTTP\/1\.1 200 /);
    assert.ok(raw.endsWith('\r\n\r\n'), `HEAD answered with a body: ${raw.length} bytes`);

    // The entry page is never stored, and goes plain (the bridge is put into it).
    const entry = await curl(['-H', 'Accept-Encoding: br', c.origin + '/']);
    assert.equal(entry.headers['cache-control'], 'no-store');
    assert.equal(entry.headers['content-encoding'], undefined);
    assert.match(entry.body.toString('utf8'), /window\.__VELMORA__/);
    assert.equal((await curl(['-I', c.origin + '/'])).status, 200);
    // A name without the build's hash is checked again on every use.
    assert.equal((await curl([c.origin + '/logo.png'])).headers['cache-control'], 'no-cache');
  });
});

// The raw answer to a request written byte for byte.
function rawRequest(port, text) {
  return new Promise((resolve, reject) => {
    const socket = connect(port, '127.0.0.1', () => socket.end(text));
    let answer = '';
    socket.on('data', (d) => { answer += d; });
    socket.on('end', () => resolve(answer));
    socket.on('error', reject);
  });
}

test('the sign-in checks its Host, and a request with two Host headers is refused', async () => {
  await withCompanion(async ({ c }) => {
    const login = `${c.origin}/__vl/login?token=${c.token}`;
    const foreign = await curl(['-H', `Host: evil.example:${c.port}`, login]);
    assert.equal(foreign.status, 403);
    assert.equal(foreign.headers['set-cookie'], undefined);
    const own = await curl([login]);
    assert.equal(own.status, 303);
    assert.match(own.headers['set-cookie'], /^vl_session=/);

    for (const target of ['/', `/__vl/login?token=${c.token}`, '/__vl/ipc/get_server_info']) {
      const answer = await rawRequest(c.port,
        `GET ${target} HTTP/1.1\r\nHost: 127.0.0.1:${c.port}\r\nHost: evil.example\r\n` +
        `Authorization: Bearer ${c.token}\r\nConnection: close\r\n\r\n`);
      assert.match(answer, /^HTTP\/1\.1 400 /, target);
      assert.match(answer, /more than one Host header/, target);
    }
  });
});
