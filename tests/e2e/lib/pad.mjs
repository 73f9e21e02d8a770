// A pad as the companion meets it: a WebSocket client on the companion's
// WebSocket port, plus raw TCP clients for what a WebSocket library will not
// send. Also starts a companion with a WebSocket port of its own.
import { connect as tcpConnect } from 'node:net';
import WebSocket from 'ws';
import { makeHome, startCompanion, freePort, eventually } from './companion.mjs';

// Starts a companion whose server.json names a free WebSocket port; `fn`
// gets (companion, wsPort, dirs); everything is stopped afterwards.
export async function withLinkCompanion(fn, { files = {}, env = {} } = {}) {
  const wsPort = await freePort();
  const serverJson = JSON.stringify({ wsPort, webEnabled: false, webPort: 8090 });
  const dirs = makeHome({ files: { 'server.json': serverJson, ...files } });
  const c = await startCompanion(dirs, { env });
  try {
    await eventually(async () => (await c.ipc('get_server_info')).body.ok?.wsReady);
    await fn(c, wsPort, dirs);
  } finally {
    await c.stop();
    dirs.cleanup();
  }
}

export class Pad {
  // Resolves once the handshake is done; `messages` collects every text
  // frame, parsed, in arrival order, and `raw` the texts as they came.
  static async connect(port, { path = '/', headers = {}, host = '127.0.0.1' } = {}) {
    const ws = new WebSocket(`ws://${host}:${port}${path}`, { headers, perMessageDeflate: false });
    const pad = new Pad(ws);
    await new Promise((resolve, reject) => {
      ws.once('open', resolve);
      ws.once('error', reject);
      ws.once('unexpected-response', (_req, res) => reject(Object.assign(new Error(`HTTP ${res.statusCode}`), { status: res.statusCode })));
    });
    return pad;
  }

  constructor(ws) {
    this.ws = ws;
    this.raw = [];
    this.messages = [];
    this.closed = new Promise((resolve) => ws.on('close', (code) => resolve({ code })));
    ws.on('message', (data, isBinary) => {
      if (isBinary) return;
      const text = data.toString();
      this.raw.push(text);
      this.messages.push(JSON.parse(text));
    });
  }

  types() { return this.messages.map((m) => m.type); }

  // Waits until at least `n` messages have arrived.
  async received(n, opts) {
    await eventually(() => this.messages.length >= n, opts);
    return this.messages.slice(0, n);
  }

  send(text, opts) { this.ws.send(text, opts); }
  close() { this.ws.close(); return this.closed; }
  terminate() { this.ws.terminate(); return this.closed; }
}

// A raw TCP connection: `data` collects everything the companion sends,
// `ended` resolves when it closes the connection.
export async function rawConnection(port) {
  const socket = tcpConnect({ host: '127.0.0.1', port });
  await new Promise((resolve, reject) => { socket.once('connect', resolve); socket.once('error', reject); });
  const conn = { socket, data: '' };
  socket.on('data', (d) => { conn.data += d.toString('latin1'); });
  socket.on('error', () => {});
  conn.ended = new Promise((resolve) => socket.on('close', resolve));
  return conn;
}

// A handshake request text, for raw connections.
export function upgradeRequest(port, { path = '/', headers = {} } = {}) {
  const lines = [
    `GET ${path} HTTP/1.1`,
    `Host: 127.0.0.1:${port}`,
    'Upgrade: websocket',
    'Connection: Upgrade',
    'Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==',
    'Sec-WebSocket-Version: 13',
    ...Object.entries(headers).map(([k, v]) => `${k}: ${v}`),
  ];
  return lines.join('\r\n') + '\r\n\r\n';
}
