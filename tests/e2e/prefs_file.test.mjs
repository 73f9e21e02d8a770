// app_prefs.json under kills and readers: the real program saves the
// preferences while it is killed over and over, and a reader process reads
// the file all the while. Neither may ever find it empty or broken, and no
// member of the file may get lost.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { freePort, makeHome, serverJson, startCompanion } from './lib/companion.mjs';

const KILLS = 100;
const EXTRA = { extra: { keep: [1, 'two'] } };

// A process that reads the file as fast as it can until its standard input
// closes, then prints how many reads it made and the texts that were not a
// whole preferences object.
function startReader(file) {
  const script = `
    const { readFileSync } = require('node:fs');
    let reads = 0; const bad = []; let open = true;
    process.stdin.on('end', () => { open = false; }).resume();
    const loop = () => {
      for (let i = 0; i < 50; i++) {
        reads++;
        let text;
        try { text = readFileSync(${JSON.stringify(file)}, 'utf8'); } catch (e) { bad.push(e.code); continue; }
        try {
          const v = JSON.parse(text);
          if (typeof v !== 'object' || v === null || Array.isArray(v) || !v.extra) bad.push(text);
        } catch { bad.push(text); }
      }
      if (open) setImmediate(loop); else console.log(JSON.stringify({ reads, bad: bad.slice(0, 5), badCount: bad.length }));
    };
    loop();`;
  const child = spawn(process.execPath, ['-e', script], { stdio: ['pipe', 'pipe', 'inherit'] });
  let out = '';
  child.stdout.on('data', (d) => { out += d; });
  const done = new Promise((resolve) => child.on('exit', () => resolve(JSON.parse(out))));
  return { stop: () => { child.stdin.end(); return done; } };
}

test('preference saves survive 100 kills, and a reader never sees the file empty or broken', async (t) => {
  const dirs = makeHome({
    files: { 'server.json': serverJson(await freePort()), 'app_prefs.json': JSON.stringify({ ...EXTRA, runInBackground: true }) },
  });
  const file = join(dirs.appConfig, 'app_prefs.json');
  const reader = startReader(file);
  let saves = 0;
  const lost = [];
  let seen;
  try {
    for (let round = 0; round < KILLS; round++) {
      const c = await startCompanion(dirs);
      // Two chains of saves, each sending the next on an answer; the k-th
      // answer (1 to 4) sets the kill off while the other chain's save is on
      // its way, so kills meet saves in every phase.
      const answersBeforeKill = 1 + (round % 4);
      let answered = 0;
      const killed = new Promise((resolve) => {
        const chain = (command) => {
          const enabled = (saves + round) % 3 !== 0;
          c.ipc(command, { enabled }).then((r) => {
            if (answered >= answersBeforeKill) return;
            assert.deepEqual(r.body, { ok: null }, command);
            saves++;
            if (++answered === answersBeforeKill) {
              c.child.kill('SIGKILL');
              resolve();
            } else {
              chain(command);
            }
          }, resolve);
        };
        chain('set_run_in_background');
        chain('set_audio_normalize');
      });
      await killed;
      await c.exited;
      const text = readFileSync(file, 'utf8');
      let after = null;
      try { after = JSON.parse(text); } catch { /* counted below */ }
      const whole = after !== null && typeof after.runInBackground === 'boolean'
        && JSON.stringify(after.extra) === JSON.stringify(EXTRA.extra) && /^\{"[^ \n]*\}$/.test(text);
      if (!whole) {
        lost.push({ round, text: text.slice(0, 80) });
        // Put it back, so that each kill is judged on its own.
        writeFileSync(file, JSON.stringify({ ...EXTRA, runInBackground: true }));
      }
    }
  } finally {
    seen = await reader.stop();
    dirs.cleanup();
  }
  assert.ok(seen.reads > 0);
  assert.deepEqual({ brokenByKills: lost.length, brokenReads: seen.badCount }, { brokenByKills: 0, brokenReads: 0 },
    `${lost.length} of ${KILLS} kills left the file broken or without its members (${JSON.stringify(lost.slice(0, 3))}); `
    + `${seen.badCount} of ${seen.reads} reads saw it broken (${JSON.stringify(seen.bad)})`);
  assert.ok(saves >= KILLS, `${saves} saves`);
  t.diagnostic(`${KILLS} kills, ${saves} answered saves, ${seen.reads} reads`);
});
