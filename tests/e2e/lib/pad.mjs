// A pad as the companion meets it: a WebSocket client on the companion's
// WebSocket port, plus raw TCP clients for what a WebSocket library will not
// send.
import { connect as tcpConnect } from 'node:net';
import WebSocket from 'ws';
import { eventually } from './wait.mjs';

const isPong = (m) => m.type === 'pong';

// The metrics feed sends every pad a sample on its own clock, from start-up
// on; pads keep those in `metrics`, apart from the messages that tests count.
export const isMetricSample = (message) => message?.type === 'metric_update';

export class Pad {
  // Resolves once the handshake is done, and with `greeting` once the layout
  // has come too. `messages` collects every text frame, parsed, in arrival
  // order, and `raw` the texts as they came.
  // `localAddress` (any of 127.0.0.0/8) makes it come from another loopback address.
  static async connect(port, { path = '/', headers = {}, host = '127.0.0.1', greeting = false, localAddress } = {}) {
    const ws = new WebSocket(`ws://${host}:${port}${path}`, { headers, perMessageDeflate: false, localAddress });
    const pad = new Pad(ws);
    await new Promise((resolve, reject) => {
      ws.once('open', resolve);
      ws.once('error', reject);
      ws.once('unexpected-response', (_req, res) => reject(Object.assign(new Error(`HTTP ${res.statusCode}`), { status: res.statusCode })));
    });
    pad.port = ws._socket.localPort;
    pad.conn = `${localAddress ?? '127.0.0.1'}:${pad.port}`;
    if (greeting) await pad.next((m) => m.type === 'sync_layout');
    return pad;
  }

  constructor(ws) {
    this.ws = ws;
    this.raw = [];
    this.messages = [];
    this.metrics = [];
    this.seen = 0; // how far next() has looked
    this.closed = new Promise((resolve) => ws.on('close', (code) => resolve({ code })));
    ws.on('error', () => {});
    ws.on('message', (data, isBinary) => {
      if (isBinary) return;
      const text = data.toString();
      const message = JSON.parse(text);
      if (isMetricSample(message)) {
        this.metrics.push(message);
        return;
      }
      this.raw.push(text);
      this.messages.push(message);
    });
  }

  types() { return this.messages.map((m) => m.type); }

  // Waits until at least `n` messages have arrived.
  async received(n, opts) {
    await eventually(() => this.messages.length >= n, opts);
    return this.messages.slice(0, n);
  }

  // The first message after the last one taken that matches; later calls look further on.
  async next(pred, opts) {
    const index = await eventually(() => {
      const i = this.messages.findIndex((m, j) => j >= this.seen && pred(m));
      return i >= 0 ? i + 1 : 0;
    }, opts);
    this.seen = index;
    return this.messages[index - 1];
  }

  since(from) { return this.messages.slice(from); }

  send(text, opts) { this.ws.send(text, opts); }
  // An envelope; without a payload the key is left out.
  sendMessage(type, payload) { this.send(JSON.stringify(payload === undefined ? { type } : { type, payload })); }

  // The companion answers a ping inline and in order, so once its pong is
  // here every message sent before it has been handled, and whatever that
  // handling sent straight back has arrived.
  async roundTrip() {
    const from = this.messages.length;
    this.sendMessage('ping');
    this.seen = Math.max(this.seen, from);
    await this.next(isPong);
  }

  close() { this.ws.close(); return this.closed; }
  terminate() { this.ws.terminate(); return this.closed; }
}

// A raw TCP connection: `data` collects everything the companion sends,
// `ended` resolves when it closes the connection. `localAddress` (any of
// 127.0.0.0/8) makes it come from another loopback address.
export async function rawConnection(port, { localAddress } = {}) {
  const socket = tcpConnect({ host: '127.0.0.1', port, localAddress });
  await new Promise((resolve, reject) => { socket.once('connect', resolve); socket.once('error', reject); });
  const conn = { socket, data: '', isClosed: false };
  socket.on('data', (d) => { conn.data += d.toString('latin1'); });
  socket.on('error', () => {});
  conn.ended = new Promise((resolve) => socket.on('close', () => { conn.isClosed = true; resolve(); }));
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
