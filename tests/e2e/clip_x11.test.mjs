// The companion's X11 clipboard against another program on an X server of
// the test's own (Xvfb): what xclip copies reaches a pad as "clip_data".
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFile } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { eventually, withCompanion } from './lib/companion.mjs';
import { Pad } from './lib/pad.mjs';

const run = promisify(execFile);
const SIM_ALL_BUT_CLIPBOARD = 'input,volume,capture,media,sound,processes,power,autostart,sysinfo';

async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '320x200x24', '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const number = await new Promise((resolve, reject) => {
    let text = '';
    xvfb.on('error', reject);
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) resolve(text.trim());
    });
    xvfb.stdio[3].on('end', () => reject(new Error('Xvfb did not start')));
  });
  return { display: `:${number}`, stop: () => xvfb.kill('SIGKILL') };
}

// A BMP file as other programs write it: the 14-byte file header, the
// 40-byte BITMAPINFOHEADER, and 2x1 pixels of 24 bits (red, green).
function smallBmp() {
  const bmp = Buffer.alloc(14 + 40 + 8);
  bmp.write('BM', 0, 'latin1');
  bmp.writeUInt32LE(bmp.length, 2);
  bmp.writeUInt32LE(14 + 40, 10);
  bmp.writeUInt32LE(40, 14);
  bmp.writeInt32LE(2, 18);
  bmp.writeInt32LE(1, 22);
  bmp.writeUInt16LE(1, 26);
  bmp.writeUInt16LE(24, 28);
  bmp.set([0, 0, 255, 0, 255, 0], 54);
  return bmp;
}

test('a small BMP that another X11 program copied reaches a pad as an image', { timeout: 60000 }, async () => {
  const xvfb = await startXvfb();
  try {
    await withCompanion(async ({ wsPort, dirs }) => {
      const file = join(dirs.root, 'small.bmp');
      writeFileSync(file, smallBmp());
      const env = { ...process.env, DISPLAY: xvfb.display };
      // xclip keeps serving the selection from the background.
      spawn('xclip', ['-selection', 'clipboard', '-t', 'image/bmp', '-i', file], { env, stdio: 'ignore', detached: true }).unref();
      await eventually(async () => {
        try {
          return (await run('xclip', ['-selection', 'clipboard', '-o', '-t', 'TARGETS'], { env })).stdout.includes('image/bmp');
        } catch { return false; }
      }, { what: 'xclip owning the clipboard' });

      const pad = await Pad.connect(wsPort);
      await pad.received(2);
      pad.send(JSON.stringify({ type: 'clip_get', payload: { reqId: 1 } }));
      const reply = await eventually(() => pad.messages.find((m) => m.type === 'clip_data'), { timeoutMs: 10000 });
      assert.equal(reply.payload.error, undefined, reply.payload.error);
      assert.deepEqual({ kind: reply.payload.kind, width: reply.payload.width, height: reply.payload.height },
        { kind: 'image', width: 2, height: 1 });
      const { stdout } = await run('curl', ['-sS', '-o', '/dev/null', '-w', '%{http_code} %{content_type}', `http://127.0.0.1:${wsPort}${reply.payload.url}`]);
      assert.equal(stdout, '200 image/png');
    }, { env: { DISPLAY: xvfb.display, VELMORA_SIM: SIM_ALL_BUT_CLIPBOARD } });
  } finally {
    xvfb.stop();
  }
});
