// A desktop for the window shell's tests: an X server (Xvfb), a window
// manager (openbox, which closes and activates windows as a user's desktop
// does), a D-Bus session bus, and what a person would see and do there:
// screenshots (xwd) and window states and requests (xwininfo, xprop, wmctrl).
import { spawn, execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { deflateSync } from 'node:zlib';
import { writeFileSync, mkdirSync } from 'node:fs';
import { dirname } from 'node:path';
import dbus from 'dbus-next';
import { eventually } from './wait.mjs';

const run = promisify(execFile);

// Resolves with the first line a child writes on `stream`.
function firstLine(stream) {
  return new Promise((resolve, reject) => {
    let text = '';
    stream.on('data', (d) => {
      text += d;
      const end = text.indexOf('\n');
      if (end >= 0) resolve(text.slice(0, end).trim());
    });
    stream.on('end', () => reject(new Error('no line before the end of the stream')));
  });
}

function stopChild(child) {
  if (child.exitCode === null && child.signalCode === null) child.kill('SIGKILL');
}

// Xvfb on a free display number, openbox on it and a session bus; `env` is
// what programs on this desktop get. stop() ends all three.
export async function startDesktop({ width = 1600, height = 1000 } = {}) {
  const children = [];
  const stop = async () => { for (const c of children.reverse()) stopChild(c); };
  try {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    children.push(xvfb);
    const display = `:${await firstLine(xvfb.stdio[3])}`;
    const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], { stdio: ['ignore', 'pipe', 'ignore'] });
    children.push(bus);
    const address = await firstLine(bus.stdout);
    const env = { DISPLAY: display, DBUS_SESSION_BUS_ADDRESS: address };
    const wm = spawn('openbox', ['--sm-disable'], { env: { ...process.env, ...env }, stdio: 'ignore' });
    children.push(wm);
    await eventually(async () => (await x('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], env)).includes('window id'),
      { timeoutMs: 10000, what: 'the window manager running' });
    return { display, env, stop, sessionBus: () => dbus.sessionBus({ busAddress: address }) };
  } catch (e) {
    await stop();
    throw e;
  }
}

// Runs an X client on the desktop; its standard output, or '' when it failed.
export async function x(program, args, env) {
  try {
    return (await run(program, args, { env: { ...process.env, ...env } })).stdout;
  } catch {
    return '';
  }
}

// The windows of a program's class instance, each {id, title, viewable}.
export async function programWindows(env, instance = 'velmora-companion') {
  const tree = await x('xwininfo', ['-root', '-tree'], env);
  const found = [];
  for (const line of tree.split('\n')) {
    const m = line.match(/^\s*(0x[0-9a-f]+) (?:"(.*)"|\(has no name\)): \("([^"]*)"/);
    if (!m || m[3] !== instance) continue;
    const info = await x('xwininfo', ['-id', m[1]], env);
    found.push({ id: parseInt(m[1], 16), title: m[2] ?? '', viewable: info.includes('Map State: IsViewable') });
  }
  return found;
}

// The client window with this exact title and class instance: {id,
// viewable}, or null.
export async function findWindow(env, title, instance = 'velmora-companion') {
  return (await programWindows(env, instance)).find((w) => w.title === title) ?? null;
}

// The window the window manager has activated (its client id), or 0.
export async function activeWindow(env) {
  const m = (await x('xprop', ['-root', '_NET_ACTIVE_WINDOW'], env)).match(/window id # (0x[0-9a-f]+)/);
  return m ? parseInt(m[1], 16) : 0;
}

// Asks the window manager to close the window, as its close button does.
export async function closeWindow(env, id) {
  await run('wmctrl', ['-i', '-c', `0x${id.toString(16)}`], { env: { ...process.env, ...env } });
}

// The screen as a person sees it: {width, height, pixel(x, y) → [r, g, b]},
// from xwd's 24-bit ZPixmap dump.
export async function screenshot(env) {
  const { stdout } = await promisify(execFile)('xwd', ['-root', '-silent'],
    { env: { ...process.env, ...env }, encoding: 'buffer', maxBuffer: 64 << 20 });
  const be = (o) => stdout.readUInt32BE(o);
  const headerSize = be(0);
  const width = be(16), height = be(20), bitsPerPixel = be(44), bytesPerLine = be(48), colours = be(76);
  if (bitsPerPixel !== 32 && bitsPerPixel !== 24) throw new Error(`xwd wrote ${bitsPerPixel} bits per pixel`);
  const step = bitsPerPixel / 8;
  const lsb = be(28) === 0; // byte order of the pixels
  const data = stdout.subarray(headerSize + colours * 12);
  const pixel = (px, py) => {
    const o = py * bytesPerLine + px * step;
    return lsb ? [data[o + 2], data[o + 1], data[o]] : [data[o + step - 3], data[o + step - 2], data[o + step - 1]];
  };
  return { width, height, pixel };
}

// Writes a region of a screenshot as a PNG file, for people to look at.
export function savePng(shot, file, { left = 0, top = 0, width = shot.width, height = shot.height } = {}) {
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    const row = y * (width * 3 + 1);
    for (let xx = 0; xx < width; xx++) {
      const [r, g, b] = shot.pixel(left + xx, top + y);
      raw[row + 1 + xx * 3] = r; raw[row + 2 + xx * 3] = g; raw[row + 3 + xx * 3] = b;
    }
  }
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => { let c = 0xffffffff; for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8); return (c ^ 0xffffffff) >>> 0; };
  const chunk = (type, body) => {
    const head = Buffer.alloc(8); head.writeUInt32BE(body.length, 0); head.write(type, 4, 'ascii');
    const tail = Buffer.alloc(4); tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), body])), 0);
    return Buffer.concat([head, body, tail]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0); ihdr.writeUInt32BE(height, 4); ihdr[8] = 8; ihdr[9] = 2;
  mkdirSync(dirname(file), { recursive: true });
  writeFileSync(file, Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw)), chunk('IEND', Buffer.alloc(0))]));
}

// The geometry of a window on the root: {left, top, width, height}.
export async function windowGeometry(env, id) {
  const info = await x('xwininfo', ['-id', `0x${id.toString(16)}`], env);
  const num = (label) => Number((info.match(new RegExp(`${label}:\\s+(-?\\d+)`)) ?? [])[1]);
  return { left: num('Absolute upper-left X'), top: num('Absolute upper-left Y'), width: num('Width'), height: num('Height') };
}

const WATCHER = 'org.kde.StatusNotifierWatcher';
const WATCHER_PATH = '/StatusNotifierWatcher';

// A small StatusNotifier watcher, as a desktop's panel runs one: it owns
// the watcher's name and records every item that registers, as {sender,
// path}. `items` fills in registration order.
export async function startTrayWatcher(bus) {
  const { Message, Variant } = dbus;
  const items = [];
  const properties = {
    RegisteredStatusNotifierItems: () => new Variant('as', items.map((i) => `${i.sender}${i.path}`)),
    IsStatusNotifierHostRegistered: () => new Variant('b', true),
    ProtocolVersion: () => new Variant('i', 0),
  };
  bus.addMethodHandler((msg) => {
    if (msg.path !== WATCHER_PATH) return false;
    if (msg.interface === WATCHER && msg.member === 'RegisterStatusNotifierItem') {
      const [service] = msg.body;
      // An item names its object path (or its bus name, on the default path).
      const path = service.startsWith('/') ? service : '/StatusNotifierItem';
      items.push({ sender: service.startsWith('/') ? msg.sender : service, path });
      bus.send(Message.newMethodReturn(msg));
      return true;
    }
    if (msg.interface === WATCHER && msg.member === 'RegisterStatusNotifierHost') {
      bus.send(Message.newMethodReturn(msg));
      return true;
    }
    if (msg.interface === 'org.freedesktop.DBus.Properties' && msg.member === 'Get' && properties[msg.body[1]]) {
      bus.send(Message.newMethodReturn(msg, 'v', [properties[msg.body[1]]()]));
      return true;
    }
    if (msg.interface === 'org.freedesktop.DBus.Properties' && msg.member === 'GetAll') {
      const all = Object.fromEntries(Object.entries(properties).map(([k, f]) => [k, f()]));
      bus.send(Message.newMethodReturn(msg, 'a{sv}', [all]));
      return true;
    }
    return false;
  });
  await bus.requestName(WATCHER, 0);
  return { items };
}

// A method call on the bus; resolves with the reply's body.
export async function busCall(bus, destination, path, iface, member, signature = '', body = []) {
  const reply = await bus.call(new dbus.Message({ destination, path, interface: iface, member, signature, body }));
  return reply.body;
}

// The item's menu as the panel reads it over com.canonical.dbusmenu: a tree
// of {id, label, kind ("item", "check", "submenu", "separator"), enabled,
// checked, children}.
export async function readTrayMenu(bus, item) {
  const [menuPath] = await busCall(bus, item.sender, item.path, 'org.freedesktop.DBus.Properties', 'Get', 'ss',
    ['org.kde.StatusNotifierItem', 'Menu']);
  const [, layout] = await busCall(bus, item.sender, menuPath.value, 'com.canonical.dbusmenu', 'GetLayout', 'iias',
    [0, -1, []]);
  const node = ([id, props, children]) => {
    const p = Object.fromEntries(Object.entries(props).map(([k, v]) => [k, v.value]));
    const kind = p.type === 'separator' ? 'separator'
      : p['children-display'] === 'submenu' ? 'submenu'
        : p['toggle-type'] === 'checkmark' ? 'check' : 'item';
    return {
      id, kind, label: p.label ?? '', enabled: p.enabled !== false, checked: p['toggle-state'] === 1,
      visible: p.visible !== false, children: children.map((c) => node(c.value)),
    };
  };
  return { menuPath: menuPath.value, root: node(layout) };
}

// A click of a menu item, as the panel sends it.
// An item that ends the program (Quit) may end it before the reply to the
// click is sent: with `endsProgram` a missing reply is what a panel sees too.
export async function clickTrayItem(bus, item, menuPath, id, { endsProgram = false } = {}) {
  try {
    await busCall(bus, item.sender, menuPath, 'com.canonical.dbusmenu', 'Event', 'isvu',
      [id, 'clicked', new dbus.Variant('s', ''), 0]);
  } catch (e) {
    if (!(endsProgram && e.type === 'org.freedesktop.DBus.Error.NoReply')) throw e;
  }
}
