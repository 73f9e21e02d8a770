// Starts the real companion with its own temporary HOME and XDG folders and
// talks to it as the dashboard does (HTTP commands, events WebSocket, test
// surface).
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, existsSync, writeFileSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import WebSocket from 'ws';

export const BIN = process.env.VELMORA_BIN;
export const IDENTIFIER = 'com.orvane.velmora.app';

// A fresh set of folders; `files` are written into the configuration folder first.
export function makeHome({ files = {} } = {}) {
  const root = mkdtempSync(join(tmpdir(), 'velmora-e2e-'));
  const dirs = {
    root,
    home: join(root, 'home'),
    config: join(root, 'config'),
    data: join(root, 'data'),
    runtime: join(root, 'run'),
  };
  for (const d of [dirs.home, dirs.config, dirs.data]) mkdirSync(d, { recursive: true });
  mkdirSync(dirs.runtime, { recursive: true, mode: 0o700 });
  dirs.appConfig = join(dirs.config, IDENTIFIER);
  dirs.appRuntime = join(dirs.runtime, IDENTIFIER);
  if (Object.keys(files).length) {
    mkdirSync(dirs.appConfig, { recursive: true });
    for (const [name, text] of Object.entries(files)) writeFileSync(join(dirs.appConfig, name), text);
  }
  dirs.cleanup = () => rmSync(root, { recursive: true, force: true });
  return dirs;
}

export function companionEnv(dirs, extra = {}) {
  const env = { ...process.env };
  for (const k of Object.keys(env)) if (k.startsWith('VELMORA_') || k.startsWith('XDG_')) delete env[k];
  return {
    ...env,
    HOME: dirs.home,
    XDG_CONFIG_HOME: dirs.config,
    XDG_DATA_HOME: dirs.data,
    XDG_RUNTIME_DIR: dirs.runtime,
    VELMORA_DASHBOARD_PORT: '0',
    VELMORA_TEST_HOOKS: '1',
    VELMORA_SIM: 'all',
    ...extra,
  };
}

// Starts the program; resolves once its dashboard session file names a port
// that answers.
export async function startCompanion(dirs, { args = [], env = {} } = {}) {
  const sessionFile = join(dirs.appRuntime, 'dashboard.json');
  rmSync(sessionFile, { force: true });
  const child = spawn(BIN, args, { env: companionEnv(dirs, env), stdio: ['ignore', 'pipe', 'pipe'] });
  const c = new Companion(child, dirs);
  await c.waitForSession(sessionFile);
  return c;
}

export class Companion {
  constructor(child, dirs) {
    this.child = child;
    this.dirs = dirs;
    this.stderr = '';
    this.stdout = '';
    child.stderr.on('data', (d) => { this.stderr += d; });
    child.stdout.on('data', (d) => { this.stdout += d; });
    this.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  }

  async waitForSession(sessionFile, timeoutMs = 15000) {
    const deadline = Date.now() + timeoutMs;
    let exitedEarly = false;
    this.exited.then(() => { exitedEarly = true; });
    while (Date.now() < deadline && !exitedEarly) {
      if (existsSync(sessionFile)) {
        try {
          const s = JSON.parse(readFileSync(sessionFile, 'utf8'));
          this.port = s.port;
          this.token = s.token;
          this.url = s.url;
          this.origin = `http://127.0.0.1:${s.port}`;
          await this.get('/__vl/test/window');
          return;
        } catch { /* not ready yet */ }
      }
      await sleep(50);
    }
    throw new Error(`companion did not start: ${this.stderr}`);
  }

  headers(extra = {}) {
    return { Authorization: `Bearer ${this.token}`, ...extra };
  }

  async request(method, path, { body, headers = {}, raw = false } = {}) {
    const init = { method, headers: this.headers(headers), redirect: 'manual' };
    if (body !== undefined) {
      init.body = typeof body === 'string' ? body : JSON.stringify(body);
      init.headers = { 'Content-Type': 'application/json', ...init.headers };
    }
    const res = await fetch(this.origin + path, init);
    if (raw) return res;
    const text = await res.text();
    return { status: res.status, body: text ? JSON.parse(text) : null, headers: res.headers };
  }

  get(path, opts) { return this.request('GET', path, opts); }
  post(path, body, opts = {}) { return this.request('POST', path, { ...opts, body: body ?? {} }); }

  ipc(command, args = {}) { return this.post(`/__vl/ipc/${command}`, args); }
  svc(name, args = {}) { return this.post(`/__vl/svc/${name}`, args); }
  async window() { return (await this.get('/__vl/test/window')).body.ok; }

  // The events WebSocket; `events` collects {event, payload} in arrival order.
  async listen() {
    const ws = new WebSocket(`ws://127.0.0.1:${this.port}/__vl/events`, { headers: this.headers() });
    const events = [];
    ws.on('message', (data) => events.push(JSON.parse(data.toString())));
    await new Promise((resolve, reject) => { ws.once('open', resolve); ws.once('error', reject); });
    return { ws, events, close: () => ws.close() };
  }

  async stop() {
    if (this.child.exitCode === null && this.child.signalCode === null) this.child.kill('SIGKILL');
    return this.exited;
  }
}

// Polls `fn` until it returns a truthy value.
export async function eventually(fn, { timeoutMs = 5000, intervalMs = 25 } = {}) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    last = await fn();
    if (last) return last;
    await sleep(intervalMs);
  }
  throw new Error(`condition not met in time (last: ${JSON.stringify(last)})`);
}

// A TCP port that is free right now on all interfaces.
export async function freePort() {
  const { createServer } = await import('node:net');
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.once('error', reject);
    s.listen(0, '0.0.0.0', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}
