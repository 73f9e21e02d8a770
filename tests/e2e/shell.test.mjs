// The desktop shell as the user and the dashboard meet it: start-up window
// state, closing, a second launch, restart in place, the loopback server's
// refusals and the autostart entry.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { request as httpRequest } from 'node:http';
import { join } from 'node:path';
import WebSocket from 'ws';
import { BIN, companionEnv, eventually, freePort, makeHome, prerequisite, serverJson, withCompanion } from './lib/companion.mjs';

test('window visibility at start follows the preference and "--hidden"', async () => {
  const cases = [
    { name: 'defaults', files: {}, args: [], visible: true },
    { name: 'hidden launch', files: {}, args: ['--hidden'], visible: false },
    { name: 'background off ignores --hidden', files: { 'app_prefs.json': '{"runInBackground":false}' }, args: ['--hidden'], visible: true },
    { name: 'a string preference is ignored', files: { 'app_prefs.json': '{"runInBackground":"no"}' }, args: ['--hidden'], visible: false },
    { name: 'broken prefs file', files: { 'app_prefs.json': '{"runInBack' }, args: ['--hidden'], visible: false },
    { name: 'other case', files: {}, args: ['--Hidden'], visible: true },
    { name: 'one hyphen', files: {}, args: ['-hidden'], visible: true },
  ];
  for (const c of cases) {
    await withCompanion(async ({ c: companion }) => {
      const w = await eventually(async () => { const s = await companion.window(); return s && s.label ? s : null; });
      assert.equal(w.visible, c.visible, c.name);
      assert.equal(w.title, 'Velmora Companion');
      assert.equal(w.width, 1280);
      assert.equal(w.height, 768);
    }, { files: c.files, args: c.args });
  }
});

test('closing the main window hides it while running in background', async () => {
  await withCompanion(async ({ c }) => {
    await eventually(async () => (await c.window()).visible);
    assert.equal((await c.post('/__vl/test/window/close')).status, 200);
    await eventually(async () => (await c.window()).visible === false);
    assert.equal(c.child.exitCode, null);
  });
});

test('closing the main window ends the program with 0 when background is off', async () => {
  await withCompanion(async ({ c }) => {
    await eventually(async () => (await c.window()).visible);
    c.post('/__vl/test/window/close').catch(() => {});
    const { code } = await c.exited;
    assert.equal(code, 0);
  }, { files: { 'app_prefs.json': '{"runInBackground":false}' } });
});

test('a second launch ends at once and brings the first window forward', async () => {
  await withCompanion(async ({ c, dirs }) => {
    assert.equal((await c.window()).visible, false);
    const second = spawn(BIN, ['--hidden'], { env: companionEnv(dirs), stdio: 'ignore' });
    const code = await new Promise((resolve) => second.on('exit', resolve));
    assert.equal(code, 0);
    const w = await eventually(async () => { const s = await c.window(); return s.visible && s.focused ? s : null; });
    assert.equal(w.minimized, false);
    assert.equal(c.child.exitCode, null);
  }, { args: ['--hidden'] });
});

test('process.exit ends the program with the given code', async () => {
  await withCompanion(async ({ c }) => {
    assert.deepEqual((await c.svc('process.exit', { code: 3 })).body, { ok: null });
    assert.equal((await c.exited).code, 3);
  });
});

test('a restart in place keeps the port and the secret', async () => {
  await withCompanion(async ({ c }) => {
    const before = await c.window();
    assert.ok(before);
    assert.deepEqual((await c.svc('process.relaunch')).body, { ok: null });
    // The same process image starts again (it logs its start a second time);
    // the old secret opens the new one.
    await eventually(() => c.stderr.split('[app] dashboard on ').length === 3, { timeoutMs: 10000 });
    await eventually(async () => {
      try {
        const r = await c.get('/__vl/test/window');
        return r.status === 200 && r.body.ok && r.body.ok.visible;
      } catch { return false; }
    }, { timeoutMs: 10000 });
    assert.equal(c.child.exitCode, null);
    const session = JSON.parse(readFileSync(join(c.dirs.appRuntime, 'dashboard.json'), 'utf8'));
    assert.equal(session.token, c.token);
    assert.equal(session.port, c.port);
    assert.ok(!c.stderr.includes(c.token), 'the secret never reaches the log');
  });
});

// A raw request, so that Host and Origin can be set freely.
function raw(c, { method = 'GET', path, headers = {}, body }) {
  return new Promise((resolve, reject) => {
    const req = httpRequest({ host: '127.0.0.1', port: c.port, method, path, headers, setHost: false }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, text }));
    });
    req.on('error', reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

test('the loopback server refuses what it must', async () => {
  await withCompanion(async ({ c }) => {
    const host = `127.0.0.1:${c.port}`;
    const auth = `Bearer ${c.token}`;
    const json = 'application/json';
    const cases = [
      { name: 'no secret', path: '/__vl/test/window', headers: { Host: host }, status: 401 },
      { name: 'wrong secret', path: '/__vl/test/window', headers: { Host: host, Authorization: `Bearer ${'0'.repeat(64)}` }, status: 401 },
      { name: 'foreign host', path: '/__vl/test/window', headers: { Host: 'evil.example:80', Authorization: auth }, status: 403 },
      { name: 'localhost host on /__vl/', path: '/__vl/test/window', headers: { Host: `localhost:${c.port}`, Authorization: auth }, status: 403 },
      { name: 'foreign origin', method: 'POST', path: '/__vl/ipc/get_server_info', headers: { Host: host, Authorization: auth, Origin: 'http://evil.example', 'Content-Type': json }, body: '{}', status: 403 },
      { name: 'not JSON', method: 'POST', path: '/__vl/ipc/get_server_info', headers: { Host: host, Authorization: auth, 'Content-Type': 'text/plain' }, body: '{}', status: 415 },
      { name: 'unknown command', method: 'POST', path: '/__vl/ipc/no_such_command', headers: { Host: host, Authorization: auth, 'Content-Type': json }, body: '{}', status: 404 },
      { name: 'service outside the table', method: 'POST', path: '/__vl/svc/window.setPosition', headers: { Host: host, Authorization: auth, 'Content-Type': json }, body: '{}', status: 403 },
      { name: 'wrong sign-in secret', path: `/__vl/login?token=${'1'.repeat(64)}`, headers: { Host: host }, status: 401 },
    ];
    for (const k of cases) {
      const r = await raw(c, k);
      assert.equal(r.status, k.status, `${k.name}: ${r.text}`);
      if (r.text) assert.equal(typeof JSON.parse(r.text).err, 'string', k.name);
    }
    const big = await raw(c, {
      method: 'POST', path: '/__vl/ipc/get_server_info',
      headers: { Host: host, Authorization: auth, 'Content-Type': json, 'Content-Length': String(32 * 1024 * 1024 + 1) },
      body: '',
    }).catch((e) => ({ status: 'reset', text: String(e) }));
    assert.equal(big.status, 413);
    const redirect = await raw(c, { path: '/some/page', headers: { Host: `localhost:${c.port}` } });
    assert.equal(redirect.status, 301 <= redirect.status && redirect.status <= 308 ? redirect.status : -1);
    assert.equal(redirect.headers.location, `http://127.0.0.1:${c.port}/some/page`);
  });
});

test('sign-in sets a strict cookie, kept for 30 days, that opens the commands', async () => {
  await withCompanion(async ({ c }) => {
    const login = await fetch(`${c.origin}/__vl/login?token=${c.token}`, { redirect: 'manual' });
    assert.ok(login.status >= 300 && login.status < 400);
    assert.equal(login.headers.get('location'), '/');
    const cookie = login.headers.get('set-cookie');
    assert.match(cookie, /HttpOnly/i);
    assert.match(cookie, /SameSite=Strict/i);
    assert.match(cookie, /Max-Age=2592000/, 'the sign-in outlives a browser restart');
    const r = await fetch(`${c.origin}/__vl/test/window`, { headers: { Cookie: cookie.split(';')[0] } });
    assert.equal(r.status, 200);
  });
});

test('the events socket refuses a foreign origin', async () => {
  await withCompanion(async ({ c }) => {
    const ws = new WebSocket(`ws://127.0.0.1:${c.port}/__vl/events`, {
      headers: { Authorization: `Bearer ${c.token}` }, origin: 'http://evil.example',
    });
    const status = await new Promise((resolve) => {
      ws.on('unexpected-response', (_req, res) => resolve(res.statusCode));
      ws.on('open', () => resolve('open'));
      ws.on('error', () => resolve('error'));
    });
    assert.equal(status, 403);
  });
});

test('the autostart entry is enabled, reported and removed', async () => {
  await withCompanion(async ({ c, dirs }) => {
    const entry = join(dirs.config, 'autostart', 'Velmora.desktop');
    assert.deepEqual((await c.svc('autostart.isEnabled')).body, { ok: false });
    assert.deepEqual((await c.svc('autostart.enable')).body, { ok: null });
    assert.deepEqual((await c.svc('autostart.isEnabled')).body, { ok: true });
    const text = readFileSync(entry, 'utf8');
    assert.ok(text.includes(`\nExec="${BIN}" --hidden\n`), text);
    assert.deepEqual((await c.svc('autostart.disable')).body, { ok: null });
    assert.equal(existsSync(entry), false);
    assert.deepEqual((await c.svc('autostart.isEnabled')).body, { ok: false });
  }, { env: { VELMORA_SIM: '' } });
});

const root = prerequisite(process.getuid() === 0, 'needs root to switch users');

test('a launch by another user cannot reach the running instance', root.options, async () => {
  root.check();
  await withCompanion(async ({ c, dirs }) => {
    const other = spawn('setpriv', ['--reuid=65534', '--regid=65534', '--clear-groups', BIN], {
      env: companionEnv(dirs), stdio: ['ignore', 'ignore', 'pipe'],
    });
    let stderr = '';
    other.stderr.on('data', (d) => { stderr += d; });
    const code = await new Promise((resolve) => other.on('exit', resolve));
    assert.notEqual(code, 0, stderr);
    assert.equal((await c.window()).visible, false);
  }, { args: ['--hidden'] });
});

test('a start without a display, or told to be headless, maps neither GTK nor WebKit', async () => {
  const cases = [
    { name: 'no display', env: { VELMORA_SHELL: '', DISPLAY: '', WAYLAND_DISPLAY: '' } },
    { name: 'headless asked for with a display', env: { VELMORA_SHELL: 'headless', DISPLAY: ':99' } },
  ];
  for (const c of cases) {
    await withCompanion(async ({ c: companion }) => {
      assert.ok(await companion.window(), `${c.name}: the headless test surface answers`);
      const maps = readFileSync(`/proc/${companion.child.pid}/maps`, 'utf8');
      assert.doesNotMatch(maps, /libgtk-3|libwebkit2gtk|velmora-window-shell/, c.name);
    }, { env: c.env });
  }
});

test('an unknown VELMORA_SHELL ends start-up with a message', async () => {
  // A port of its own, should it ever get as far as listening.
  const dirs = makeHome({ files: { 'server.json': serverJson(await freePort()) } });
  try {
    const child = spawn(BIN, [], { env: companionEnv(dirs, { VELMORA_SHELL: 'gtk' }), stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (d) => { stderr += d; });
    const code = await new Promise((resolve) => child.on('exit', resolve));
    assert.notEqual(code, 0);
    assert.match(stderr, /VELMORA_SHELL must be "headless" or "window"/);
  } finally {
    dirs.cleanup();
  }
});
