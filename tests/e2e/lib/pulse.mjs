// A sound server of a test's own, in a private runtime folder, with a null
// sink "velmora_test" as the default sink: a PulseAudio daemon, or PipeWire
// with WirePlumber and its Pulse server (pipewire-pulse) on a session bus of
// its own. Either speaks the Pulse protocol on `server`. Under CI (CI=true) a
// server that cannot start fails the test; elsewhere the test is skipped.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { eventually } from './wait.mjs';

export const SINK = 'velmora_test';
export const SOUND_SERVERS = ['pulseaudio', 'pipewire'];

export class PulseDaemon {
  // Starts a server of `kind` and waits until it plays to the null sink.
  static async start({ kind = 'pulseaudio' } = {}) {
    const daemon = PulseDaemon.prepare({ kind });
    await daemon.launch();
    return daemon;
  }

  // The folders and addresses of a server that is not started yet.
  static prepare({ kind = 'pulseaudio' } = {}) {
    const root = mkdtempSync(join(tmpdir(), 'velmora-pulse-'));
    const runtime = join(root, 'pulse');
    const env = { HOME: root, XDG_RUNTIME_DIR: root, PULSE_RUNTIME_PATH: runtime, PATH: '/usr/bin:/bin' };
    return new PulseDaemon(kind, root, runtime, env);
  }

  constructor(kind, root, runtime, env) {
    this.kind = kind;
    this.root = root;
    this.runtime = runtime;
    this.env = env;
    this.children = [];
    this.started = false;
    this.server = `unix:${join(runtime, 'native')}`;
  }

  async launch() {
    try {
      if (this.kind === 'pipewire') await this.launchPipeWire();
      else await this.launchPulseAudio();
      await eventually(() => this.pactl('get-default-sink').trim() === SINK, { timeoutMs: 10000, what: 'the null sink as default' });
      this.started = true;
    } catch { /* not started */ }
    return this.started;
  }

  async launchPulseAudio() {
    const started = spawnSync('pulseaudio', ['-n', '--daemonize=yes', '--exit-idle-time=-1', '--system=false',
      '--disallow-exit', '-L', 'module-native-protocol-unix', '-L', `module-null-sink sink_name=${SINK}`],
    { env: this.env, stdio: 'ignore' });
    if (started.status !== 0) throw new Error('pulseaudio did not start');
    await eventually(() => existsSync(join(this.runtime, 'native')), { timeoutMs: 5000 });
  }

  // PipeWire keeps its Pulse socket in $XDG_RUNTIME_DIR/pulse; WirePlumber
  // needs a session bus.
  async launchPipeWire() {
    const bus = `unix:path=${join(this.root, 'bus')}`;
    this.env = { ...this.env, DBUS_SESSION_BUS_ADDRESS: bus };
    delete this.env.PULSE_RUNTIME_PATH;
    const run = (program, args = []) => {
      const child = spawn(program, args, { env: this.env, stdio: 'ignore' });
      child.on('error', () => {});
      this.children.push(child);
    };
    run('dbus-daemon', ['--session', '--nofork', `--address=${bus}`]);
    await eventually(() => existsSync(join(this.root, 'bus')), { timeoutMs: 5000, what: 'the session bus' });
    run('pipewire');
    await eventually(() => existsSync(join(this.root, 'pipewire-0')), { timeoutMs: 5000, what: 'pipewire' });
    run('wireplumber');
    run('pipewire-pulse');
    await eventually(() => spawnSync('pactl', ['info'], { env: this.pulseEnv() }).status === 0,
      { timeoutMs: 5000, what: 'pipewire-pulse' });
    this.pactl('load-module', 'module-null-sink', `sink_name=${SINK}`);
  }

  pulseEnv() { return { ...this.env, PULSE_SERVER: this.server }; }

  // Skips the test (or fails it under CI) when the daemon did not start.
  requireStarted(t) {
    if (this.started) return true;
    if (process.env.CI === 'true') throw new Error(`the ${this.kind} sound server could not be started`);
    t.skip(`the ${this.kind} sound server could not be started`);
    return false;
  }

  pactl(...args) {
    return spawnSync('pactl', args, { env: this.pulseEnv(), encoding: 'utf8' }).stdout;
  }

  // The number of streams that play to the sink right now.
  sinkInputs() { return this.pactl('list', 'short', 'sink-inputs').split('\n').filter((l) => l.trim()).length; }

  // The number of streams that record from the daemon right now.
  sourceOutputs() { return this.pactl('list', 'short', 'source-outputs').split('\n').filter((l) => l.trim()).length; }

  // Records the sink's monitor (16-bit, 48000 Hz, mono unless told) until
  // stopped; `peak()` is the largest sample magnitude so far, `pcm()` all of
  // it, `bytes()` how much there is.
  record({ channels = 1, sink = SINK } = {}) {
    const child = spawn('parec', ['-d', `${sink}.monitor`, '--format=s16le', `--channels=${channels}`, '--rate=48000',
      '--raw'], { env: this.pulseEnv(), stdio: ['ignore', 'pipe', 'ignore'] });
    let peak = 0;
    const chunks = [];
    let bytes = 0;
    child.stdout.on('data', (chunk) => {
      chunks.push(chunk);
      bytes += chunk.length;
      for (let i = 0; i + 1 < chunk.length; i += 2) peak = Math.max(peak, Math.abs(chunk.readInt16LE(i)));
    });
    return { peak: () => peak, pcm: () => Buffer.concat(chunks), bytes: () => bytes, stop: () => child.kill('SIGTERM') };
  }

  // Plays a file to the default sink with paplay, as a program outside the companion.
  play(file) {
    return spawn('paplay', [file], { env: this.pulseEnv(), stdio: 'ignore' });
  }

  stop() {
    const pids = [];
    for (const child of this.children.reverse()) {
      child.kill('SIGTERM');
      pids.push(child.pid);
    }
    if (this.kind === 'pulseaudio') {
      try {
        const pid = Number(readFileSync(join(this.runtime, 'pid'), 'utf8'));
        if (pid) process.kill(pid, 'SIGTERM');
        if (pid) pids.push(pid);
      } catch { /* gone already */ }
    }
    // A server saves its state into its folders as it ends: remove them once it has.
    untilEnded(pids);
    rmSync(this.root, { recursive: true, force: true });
  }
}

// Whether process `pid` still runs (a zombie has ended).
function running(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat[stat.lastIndexOf(')') + 2] !== 'Z';
  } catch {
    return false;
  }
}

// Blocks until none of `pids` runs, for 5 s at most (the callers' clean-up is synchronous).
function untilEnded(pids) {
  const pause = new Int32Array(new SharedArrayBuffer(4));
  const deadline = Date.now() + 5000;
  while (pids.some(running) && Date.now() < deadline) Atomics.wait(pause, 0, 0, 10);
}

// A 16-bit stereo WAV file of a tone (440 Hz, peak 12000 unless told).
export function toneWav(seconds, { hz = 440, peak = 12000 } = {}) {
  const rate = 48000;
  const frames = Math.round(seconds * rate);
  const data = Buffer.alloc(frames * 4);
  for (let i = 0; i < frames; i++) {
    const s = Math.round(peak * Math.sin((2 * Math.PI * hz * i) / rate));
    data.writeInt16LE(s, i * 4);
    data.writeInt16LE(s, i * 4 + 2);
  }
  const header = Buffer.alloc(44);
  header.write('RIFF', 0);
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8);
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(2, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 4, 28);
  header.writeUInt16LE(4, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36);
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}
