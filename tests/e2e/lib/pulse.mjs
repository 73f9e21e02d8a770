// A PulseAudio daemon of a test's own: a null sink "velmora_test" as the
// default sink, in a private runtime folder. Under CI (CI=true) a daemon
// that cannot start fails the test; elsewhere the test is skipped.
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, existsSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { eventually } from './wait.mjs';

export const SINK = 'velmora_test';

export class PulseDaemon {
  static async start() {
    const root = mkdtempSync(join(tmpdir(), 'velmora-pulse-'));
    const runtime = join(root, 'pulse');
    const env = { HOME: root, XDG_RUNTIME_DIR: root, PULSE_RUNTIME_PATH: runtime, PATH: '/usr/bin:/bin' };
    const started = spawnSync('pulseaudio', ['-n', '--daemonize=yes', '--exit-idle-time=-1', '--system=false',
      '--disallow-exit', '-L', 'module-native-protocol-unix', '-L', `module-null-sink sink_name=${SINK}`],
    { env, stdio: 'ignore' });
    const daemon = new PulseDaemon(root, runtime, env);
    if (started.status !== 0) return daemon;
    try {
      await eventually(() => existsSync(join(runtime, 'native')), { timeoutMs: 5000 });
      daemon.started = true;
    } catch { /* not started */ }
    return daemon;
  }

  constructor(root, runtime, env) {
    this.root = root;
    this.runtime = runtime;
    this.env = env;
    this.started = false;
    this.server = `unix:${join(runtime, 'native')}`;
  }

  // Skips the test (or fails it under CI) when the daemon did not start.
  requireStarted(t) {
    if (this.started) return true;
    if (process.env.CI === 'true') throw new Error('the PulseAudio daemon could not be started');
    t.skip('the PulseAudio daemon could not be started');
    return false;
  }

  pactl(...args) {
    return spawnSync('pactl', args, { env: { ...this.env, PULSE_SERVER: this.server }, encoding: 'utf8' }).stdout;
  }

  // The number of streams that play to the sink right now.
  sinkInputs() { return this.pactl('list', 'short', 'sink-inputs').split('\n').filter((l) => l.trim()).length; }

  // The number of streams that record from the daemon right now.
  sourceOutputs() { return this.pactl('list', 'short', 'source-outputs').split('\n').filter((l) => l.trim()).length; }

  // Records the sink's monitor (16-bit mono) until stopped; `peak()` is the
  // largest sample magnitude so far.
  record() {
    const child = spawn('parec', ['-d', `${SINK}.monitor`, '--format=s16le', '--channels=1', '--rate=48000',
      '--raw'], { env: { ...this.env, PULSE_SERVER: this.server }, stdio: ['ignore', 'pipe', 'ignore'] });
    let peak = 0;
    child.stdout.on('data', (chunk) => {
      for (let i = 0; i + 1 < chunk.length; i += 2) peak = Math.max(peak, Math.abs(chunk.readInt16LE(i)));
    });
    return { peak: () => peak, stop: () => child.kill('SIGTERM') };
  }

  stop() {
    try {
      const pid = Number(readFileSync(join(this.runtime, 'pid'), 'utf8'));
      if (pid) process.kill(pid, 'SIGTERM');
    } catch { /* gone already */ }
    rmSync(this.root, { recursive: true, force: true });
  }
}

// A 16-bit stereo WAV file of a 440 Hz tone.
export function toneWav(seconds) {
  const rate = 48000;
  const frames = Math.round(seconds * rate);
  const data = Buffer.alloc(frames * 4);
  for (let i = 0; i < frames; i++) {
    const s = Math.round(12000 * Math.sin((2 * Math.PI * 440 * i) / rate));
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
