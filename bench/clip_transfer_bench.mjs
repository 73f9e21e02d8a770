// Load driver for blob transfers, run by `make bench`: the download of a
// 100 MiB file listed on the clipboard, against nginx serving the same file
// from the same disk in the same run (with sendfile, the fair reference, and
// without), and the upload of 100 MiB into the received-files folder, against
// nginx reading and discarding the same body and against nginx storing it
// into a file with a WebDAV PUT (the fair reference: the same bytes to the
// same disk). Each figure is printed with its ratio to each reference;
// nothing is judged.
import { execFile } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { eventually, withCompanion } from '../tests/e2e/lib/companion.mjs';
import { startNginx } from './nginx.mjs';
import { Pad } from '../tests/e2e/lib/pad.mjs';

const run = promisify(execFile);
const SIZE = 100 * 1024 * 1024;
const ROUNDS = Number(process.env.VELMORA_BENCH_ROUNDS ?? 3);
const mibps = (bytesPerSecond) => `${(bytesPerSecond / (1 << 20)).toFixed(0)} MiB/s`;

// One transfer with curl: its speed in bytes per second.
async function curlSpeed(args) {
  const { stdout } = await run('curl', ['-sS', '-o', '/dev/null', '-w', '%{http_code} %{speed_download} %{speed_upload}', ...args]);
  const [status, down, up] = stdout.split(' ');
  // A WebDAV PUT of a new file answers 201.
  if (status !== '200' && status !== '201') throw new Error(`transfer answered ${status}`);
  return Math.max(Number(down) || 0, Number(up) || 0);
}

// The best of ROUNDS transfers of each kind. The kinds take turns within a
// round, so that a change of the machine's load meets them all alike.
async function bestOfRounds(kinds) {
  const best = Object.fromEntries(Object.keys(kinds).map((k) => [k, 0]));
  for (let i = 0; i < ROUNDS; i++) {
    for (const [kind, args] of Object.entries(kinds)) best[kind] = Math.max(best[kind], await curlSpeed(await args(i)));
  }
  return best;
}

// nginx serving `file` from `root` with sendfile and, under /copy/, without
// it; a sink that reads and discards a body; and /put/, where a WebDAV PUT
// stores the body into a file of `root`/put.
function startFileNginx(root, file) {
  mkdirSync(join(root, 'put'));
  return startNginx(root, {
    probe: `/${file}`,
    http: (port) => `server { listen 127.0.0.1:${port}; root ${root};
    client_body_temp_path ${join(root, 'put-temp')};
    location /copy/ { sendfile off; alias ${root}/; }
    location = /sink { client_max_body_size 200m; client_body_buffer_size 1m; return 200 '{"ok":true}'; }
    location /put/ { client_max_body_size 200m; dav_methods PUT; create_full_put_path on; } }`,
  });
}

await withCompanion(async ({ c, wsPort, dirs }) => {
  const root = join(dirs.root, 'bench');
  mkdirSync(root);
  const source = join(root, 'blob.bin');
  writeFileSync(source, randomBytes(SIZE));
  const pad = await Pad.connect(wsPort);
  await pad.received(2);
  let reqId = 0;
  const ask = async (type, payload) => {
    const id = ++reqId;
    pad.send(JSON.stringify({ type, payload: { ...payload, reqId: id } }));
    return (await eventually(() => pad.messages.find((m) => m.payload?.reqId === id), { timeoutMs: 30000 })).payload;
  };

  // The companion's download is of a file it received, listed on the clipboard.
  const { url: first } = await ask('clip_offer', { kind: 'file', size: SIZE, name: 'blob.bin' });
  await curlSpeed(['-T', source, '-H', 'Expect:', `http://127.0.0.1:${wsPort}${first}`]);
  const listing = await ask('clip_get', {});
  const url = listing.items[0].url;
  const nginx = await startFileNginx(root, 'blob.bin');
  let best;
  try {
    best = await bestOfRounds({
      upload: async () => {
        const { url: offered } = await ask('clip_offer', { kind: 'file', size: SIZE, name: 'blob.bin' });
        return ['-T', source, '-H', 'Expect:', `http://127.0.0.1:${wsPort}${offered}`];
      },
      // A new name each round, so that every PUT creates its file.
      storing: async (i) => ['-T', source, '-H', 'Expect:', `http://127.0.0.1:${nginx.port}/put/blob-${i}.bin`],
      bareUpload: async () => ['-T', source, '-H', 'Expect:', `http://127.0.0.1:${nginx.port}/sink`],
      download: async () => [`http://127.0.0.1:${wsPort}${url}`],
      reference: async () => [`http://127.0.0.1:${nginx.port}/blob.bin`],
      copying: async () => [`http://127.0.0.1:${nginx.port}/copy/blob.bin`],
    });
  } finally {
    nginx.stop();
  }
  const { upload, storing, bareUpload, download, reference, copying } = best;
  const ratio = (ours, theirs) => (ours / theirs).toFixed(2);
  console.log(`download of 100 MiB: ${mibps(download)}, nginx with sendfile ${mibps(reference)} (fair), ratio ${ratio(download, reference)}; without sendfile ${mibps(copying)}, ratio ${ratio(download, copying)}`);
  console.log(`upload of 100 MiB: ${mibps(upload)}, nginx storing it by WebDAV PUT ${mibps(storing)} (fair), ratio ${ratio(upload, storing)}; discarding it ${mibps(bareUpload)}, ratio ${ratio(upload, bareUpload)}`);
});
