// nginx as the benchmarks' reference server: started in the foreground with a
// configuration of its own under `root`, ready once `probe` answers.
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { eventually, freePort } from '../tests/e2e/lib/companion.mjs';

// `http(port)` gives what goes inside the http block after the common
// settings; `main` what goes before them (load_module lines).
export async function startNginx(root, { http, main = '', probe = '/', what = 'nginx' }) {
  const port = await freePort();
  const conf = join(root, 'nginx.conf');
  const user = process.getuid() === 0 ? 'root' : process.env.USER ?? 'nobody';
  writeFileSync(conf, `${main}
daemon off; worker_processes 1; user ${user};
pid ${join(root, 'nginx.pid')}; error_log ${join(root, 'nginx.err')};
events {}
http {
  access_log off; sendfile on;
  ${http(port)}
}`);
  const nginx = spawn('nginx', ['-c', conf, '-p', root], { stdio: 'ignore' });
  const origin = `http://127.0.0.1:${port}`;
  await eventually(async () => {
    try { return (await fetch(`${origin}${probe}`, { method: 'HEAD' })).ok; } catch { return false; }
  }, { timeoutMs: 10000, what });
  return { port, origin, stop: () => nginx.kill('SIGTERM') };
}
