// The audio relay port as a client meets it: raw TCP and UDP from Node's own
// net and dgram modules.
import { connect as tcpConnect, createServer } from 'node:net';
import { createSocket } from 'node:dgram';

export const RELAY_PORT = 8091;

// A layout in the boards form; with `relay` one button on the second page
// of a board that is not active is a relay button.
export function relayLayout({ relay }) {
  const button = (id, kind) => ({ id, label: id, backgroundColor: '#000', actionType: 'none', buttonKind: kind });
  return {
    activeBoardId: 'b1',
    boards: [
      { id: 'b1', name: 'One', pages: [{ id: 'p1', name: 'P', buttons: [button('a', 'action')] }] },
      {
        id: 'b2', name: 'Two', pages: [
          { id: 'p2', name: 'P', buttons: [] },
          { id: 'p3', name: 'Q', buttons: [button('r', relay ? 'relay' : 'action')] },
        ],
      },
    ],
  };
}

// 'open' when a TCP connection is accepted, else the connect error's code.
export function tcpProbe(port = RELAY_PORT) {
  return new Promise((resolve) => {
    const socket = tcpConnect({ host: '127.0.0.1', port });
    socket.once('connect', () => { socket.destroy(); resolve('open'); });
    socket.once('error', (e) => resolve(e.code));
  });
}

// A TCP connection that resolves `ended` when the companion closes it.
export async function relayConnection(port = RELAY_PORT) {
  const socket = tcpConnect({ host: '127.0.0.1', port });
  await new Promise((resolve, reject) => { socket.once('connect', resolve); socket.once('error', reject); });
  const conn = { socket, data: Buffer.alloc(0) };
  socket.on('data', (d) => { conn.data = Buffer.concat([conn.data, d]); });
  socket.on('error', () => {});
  conn.ended = new Promise((resolve) => socket.on('close', resolve));
  return conn;
}

// Whether some other socket holds the UDP port: our own bind is refused.
export function udpPortTaken(port = RELAY_PORT) {
  return new Promise((resolve, reject) => {
    const socket = createSocket('udp4');
    socket.once('error', (e) => { socket.close(); e.code === 'EADDRINUSE' ? resolve(true) : reject(e); });
    socket.bind(port, '0.0.0.0', () => socket.close(() => resolve(false)));
  });
}

// Holds a port the way another program would.
export async function holdUdpPort(port = RELAY_PORT) {
  const socket = createSocket('udp4');
  await new Promise((resolve, reject) => { socket.once('error', reject); socket.bind(port, '0.0.0.0', resolve); });
  return { close: () => new Promise((resolve) => socket.close(resolve)) };
}

export async function holdTcpPort(port = RELAY_PORT) {
  const server = createServer();
  await new Promise((resolve, reject) => { server.once('error', reject); server.listen(port, '0.0.0.0', resolve); });
  return { close: () => new Promise((resolve) => server.close(resolve)) };
}

// A UDP client of the relay port: `replies` collects what comes back, and
// `errors` the errors the system reports for it (a closed port).
export async function udpClient(port = RELAY_PORT) {
  const socket = createSocket('udp4');
  const client = { socket, replies: [], errors: [] };
  socket.on('message', (m) => client.replies.push(m));
  socket.on('error', (e) => client.errors.push(e.code));
  await new Promise((resolve) => socket.connect(port, '127.0.0.1', resolve));
  client.send = (bytes) => new Promise((resolve) => socket.send(bytes, (e) => { if (e) client.errors.push(e.code); resolve(); }));
  client.close = () => new Promise((resolve) => socket.close(resolve));
  return client;
}

// "VLU2" and a session id, little-endian.
export function registration(id) {
  const b = Buffer.alloc(8);
  b.write('VLU2', 0, 'latin1');
  b.writeUInt32LE(id >>> 0, 4);
  return b;
}
