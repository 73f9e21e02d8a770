// A D-Bus session bus of a test's own (dbus-daemon on a socket in a private
// folder), and a real MPRIS player on it: Debian's mpv with the mpv-mpris
// plugin, playing generated tracks with a cover picture beside them. Under
// CI (CI=true) a daemon that cannot start fails the test; elsewhere the
// test is skipped.
import { spawn, spawnSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import { eventually } from './wait.mjs';
import { toneWav } from './pulse.mjs';

export const MPV_BUS_NAME = 'org.mpris.MediaPlayer2.mpv';
const PLAYER_PATH = '/org/mpris/MediaPlayer2';
const PLAYER_INTERFACE = 'org.mpris.MediaPlayer2.Player';

export class SessionBus {
  static async start() {
    const bus = SessionBus.prepare();
    await bus.launch();
    return bus;
  }

  // The folder and address of a bus that is not started yet.
  static prepare() {
    const root = mkdtempSync(join(tmpdir(), 'velmora-bus-'));
    return new SessionBus(root, `unix:path=${join(root, 'bus')}`);
  }

  async launch() {
    this.child = spawn('dbus-daemon', ['--session', '--nofork', `--address=${this.address}`, '--print-address=1'],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    this.child.on('error', () => {});
    let printed = '';
    this.child.stdout.on('data', (d) => { printed += d; });
    try {
      await eventually(() => printed.includes('\n'), { timeoutMs: 5000, what: 'dbus-daemon ready' });
      this.started = true;
    } catch { /* not started */ }
    return this.started;
  }

  constructor(root, address) {
    this.root = root;
    this.address = address;
    this.started = false;
  }

  requireStarted(t) {
    if (this.started) return true;
    if (process.env.CI === 'true') throw new Error('the D-Bus session bus could not be started');
    t.skip('the D-Bus session bus could not be started');
    return false;
  }

  env() { return { DBUS_SESSION_BUS_ADDRESS: this.address }; }

  // A property of the player's Player interface, as dbus-send prints it.
  playerProperty(name) {
    const out = spawnSync('dbus-send', ['--session', '--print-reply', `--dest=${MPV_BUS_NAME}`, PLAYER_PATH,
      'org.freedesktop.DBus.Properties.Get', `string:${PLAYER_INTERFACE}`, `string:${name}`],
    { env: { ...process.env, ...this.env() }, encoding: 'utf8' });
    return out.status === 0 ? out.stdout : '';
  }

  playbackStatus() { return /string "(\w+)"/.exec(this.playerProperty('PlaybackStatus'))?.[1]; }

  // Calls a method of the player's Player interface.
  playerCall(method) {
    spawnSync('dbus-send', ['--session', '--print-reply', `--dest=${MPV_BUS_NAME}`, PLAYER_PATH,
      `${PLAYER_INTERFACE}.${method}`], { env: { ...process.env, ...this.env() }, stdio: 'ignore' });
  }

  stop() {
    this.child?.kill('SIGTERM');
    rmSync(this.root, { recursive: true, force: true });
  }
}

// A tone WAV file whose INFO chunk names its title, artist and album.
export function taggedWav(seconds, tags) {
  const wav = toneWav(seconds);
  const fields = Object.entries({ INAM: tags.title, IART: tags.artist, IPRD: tags.album }).map(([id, text]) => {
    const body = Buffer.from(`${text}\0`, 'utf8');
    const padded = Buffer.concat([body, Buffer.alloc(body.length % 2)]);
    const head = Buffer.alloc(8);
    head.write(id, 0);
    head.writeUInt32LE(body.length, 4);
    return Buffer.concat([head, padded]);
  });
  const info = Buffer.concat([Buffer.from('INFO'), ...fields]);
  const list = Buffer.alloc(8);
  list.write('LIST', 0);
  list.writeUInt32LE(info.length, 4);
  const out = Buffer.concat([wav, list, info]);
  out.writeUInt32LE(out.length - 8, 4);
  return out;
}

// mpv on `bus`, playing `tracks` ({title, artist, album}, each a looping
// tone file, in one folder with `cover` copied beside them as cover.jpg),
// without sound output. A track with a `cover` of its own is in a folder of
// its own with that picture beside it (cover.jpg or cover.png). Resolves once
// the player is on the bus and playing.
export async function startMpv(bus, { tracks, cover }) {
  const folder = join(bus.root, 'music');
  mkdirSync(folder, { recursive: true });
  const files = tracks.map((track, i) => {
    const dir = track.cover ? join(folder, `album${i + 1}`) : folder;
    mkdirSync(dir, { recursive: true });
    const file = join(dir, `track${i + 1}.wav`);
    writeFileSync(file, taggedWav(1, track));
    if (track.cover) copyFileSync(track.cover, join(dir, `cover${extname(track.cover)}`));
    return file;
  });
  if (cover) copyFileSync(cover, join(folder, 'cover.jpg'));
  const child = spawn('mpv', ['--no-config', '--script=/usr/lib/mpv-mpris/mpris.so', '--no-video', '--ao=null',
    '--no-terminal', '--loop-file=inf', '--loop-playlist=inf', ...files],
  { env: { ...process.env, ...bus.env() }, stdio: 'ignore' });
  child.on('error', () => {});
  await eventually(() => bus.playbackStatus() === 'Playing', { timeoutMs: 10000, what: 'mpv playing on the bus' });
  return { child, folder, stop: () => child.kill('SIGKILL') };
}
