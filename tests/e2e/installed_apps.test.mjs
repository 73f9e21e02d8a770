// The installed applications and shortcut targets that the button editor
// asks for, from fixture folders of desktop entries.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync, symlinkSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { withCompanion } from './lib/companion.mjs';

const FIXTURES = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'applications');

// The applications of the fixture folders, in a German desktop.
const ENV = {
  XDG_DATA_DIRS: `${join(FIXTURES, 'system')}:/velmora/test/none`,
  XDG_DATA_HOME: join(FIXTURES, 'user'),
  LANG: 'de_AT.UTF-8',
  LC_ALL: '',
  LC_MESSAGES: '',
  PATH: '/usr/bin:/bin',
};

test('list_installed_apps gives the shown applications, the user\'s entries hiding the system\'s, sorted', async () => {
  await withCompanion(async ({ c }) => {
    const r = await c.ipc('list_installed_apps');
    assert.deepEqual(r.body.ok, [
      { name: 'Shell', path: '"/usr/bin/sh" -c echo "100%"', icon: null, publisher: 'Start Menu' },
      { name: 'Texteditor (AT)', path: '/bin/sh', icon: 'accessories-text-editor', publisher: 'Start Menu' },
      { name: 'User Copy', path: '"/bin/ls" -l', icon: null, publisher: 'Start Menu' },
      { name: 'Writer', path: '"/usr/bin/env" --chdir=/tmp true', icon: '/usr/share/icons/writer.png', publisher: 'Start Menu' },
    ]);
  }, { env: ENV });
});

test('resolve_shortcut reads a desktop entry or follows a link, never running anything', async () => {
  await withCompanion(async ({ c, dirs }) => {
    const entry = join(dirs.root, "it's $(touch pwned).desktop");
    writeFileSync(entry, '[Desktop Entry]\nType=Application\nExec="/opt/My App/run" --flag %U\n');
    symlinkSync(entry, join(dirs.root, 'link'));
    const cases = [
      [{ lnkPath: entry }, { ok: '"/opt/My App/run" --flag' }],
      [{ lnkPath: join(dirs.root, 'link') }, { ok: entry }],
      [{ lnkPath: join(dirs.root, 'missing.desktop') }, { err: 'Could not resolve shortcut target' }],
      [{ lnkPath: dirs.root }, { err: 'Could not resolve shortcut target' }],
    ];
    for (const [args, expected] of cases) assert.deepEqual((await c.ipc('resolve_shortcut', args)).body, expected, args.lnkPath);
    assert.match((await c.ipc('resolve_shortcut', {})).body.err, /lnkPath/);
  }, { env: ENV });
});
