// Starts the real companion with its own temporary HOME and XDG folders and
// talks to it as the dashboard does (HTTP commands, events WebSocket, test
// surface).
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, existsSync, writeFileSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import WebSocket from 'ws';
import { Pad } from './pad.mjs';
import { eventually } from './wait.mjs';

export { eventually, prerequisite } from './wait.mjs';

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
    // A DISPLAY of the test machine is for input and the clipboard; the
    // window shell's own tests ask for it.
    VELMORA_SHELL: 'headless',
    ...extra,
  };
}

// Starts the program; resolves once its dashboard session file names a port
// that answers.
export async function startCompanion(dirs, options = {}) {
  return startCompanionAt(BIN, dirs, options);
}

// The same for a copy of the program at `program`. `keepSession` leaves the
// dashboard.json of an earlier run in place, as a restart finds it.
export async function startCompanionAt(program, dirs, { args = [], env = {}, keepSession = false } = {}) {
  const sessionFile = join(dirs.appRuntime, 'dashboard.json');
  if (!keepSession) rmSync(sessionFile, { force: true });
  const child = spawn(program, args, { env: companionEnv(dirs, env), stdio: ['ignore', 'pipe', 'pipe'] });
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

  // The dashboard page's storage, which the companion keeps: {key: text}.
  async pageStorage() { return (await this.get('/__vl/storage')).body.ok; }
  async setPageStorage(changes) { return (await this.post('/__vl/storage', changes)).body; }
  // An empty page storage, as a browser's first visit saw it before.
  async clearPageStorage() {
    await this.setPageStorage({ remove: Object.keys(await this.pageStorage()) });
  }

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

// A TCP port that is free right now on all interfaces.
export async function freePort() {
  const { createServer } = await import('node:net');
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.once('error', reject);
    s.listen(0, '0.0.0.0', () => { const { port } = s.address(); s.close(() => resolve(port)); });
  });
}

export const serverJson = (wsPort) => JSON.stringify({ wsPort, webEnabled: false, webPort: 8090 });

// A companion in fresh folders whose server.json names a free WebSocket port
// (or `wsPort`), started once that port has been taken up (or its bind has
// failed). `setup(dirs)` prepares the folders first and may return `env` for
// the program, `program` to start instead of BIN, and more members for the
// session. The session holds the
// companion `c`, `dirs`, `wsPort`, `connect(options)` for a Pad on that port,
// with `listen` the dashboard's `events` in arrival order, and `stop()`.
export async function companionSession({ files = {}, args = [], env = {}, listen = false, wsPort, setup } = {}) {
  wsPort ??= await freePort();
  const dirs = makeHome({ files: { 'server.json': serverJson(wsPort), ...files } });
  const { env: setupEnv = {}, program = BIN, ...extra } = (await setup?.(dirs)) ?? {};
  let c;
  let dash;
  const stop = async () => {
    dash?.close();
    await c?.stop();
    dirs.cleanup();
  };
  try {
    c = await startCompanionAt(program, dirs, { args, env: { ...setupEnv, ...env } });
    await eventually(async () => {
      const info = (await c.ipc('get_server_info')).body.ok;
      return info?.wsReady || info?.wsBindError;
    }, { what: 'WebSocket server started' });
    dash = listen ? await c.listen() : null;
  } catch (e) {
    await stop();
    throw e;
  }
  const connect = (options) => Pad.connect(wsPort, options);
  const events = dash?.events;
  // Returns once every event emitted and every log line written before the
  // call has arrived: both come in order, and a pad that comes and goes adds
  // its own after them (a list and a count each time, and a closing line).
  const settleEvents = async () => {
    const from = events.length;
    const pad = await connect();
    const listed = (e) => e.event === 'clients-changed' && e.payload.some((v) => v.conn === pad.conn);
    const joined = await eventually(() => {
      const i = events.findIndex((e, j) => j >= from && listed(e));
      return i >= 0 && i + 1;
    }, { what: 'the marker pad listed' });
    await pad.close();
    await eventually(() => {
      const i = events.findIndex((e, j) => j >= joined && e.event === 'clients-changed' && !listed(e));
      return i >= 0 && events.slice(i + 1).some((e) => e.event === 'client-count-changed');
    }, { what: 'the marker pad gone' });
    await eventually(() => c.stderr.includes(`[ws] client closed: ${pad.conn}\n`), { what: 'the marker pad logged' });
  };
  return { ...extra, c, dirs, wsPort, events, connect, settleEvents, stop };
}

// Runs `fn` with a companion session and stops the companion afterwards.
export async function withCompanion(fn, options) {
  const session = await companionSession(options);
  try {
    await fn(session);
  } finally {
    await session.stop();
  }
}
