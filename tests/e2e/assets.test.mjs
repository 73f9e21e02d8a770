// The embedded dashboard as the headless server hands it out: every built
// file byte for byte (the entry page with only the bridge script added), the
// content types, misses, and the page's content-security policy.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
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
