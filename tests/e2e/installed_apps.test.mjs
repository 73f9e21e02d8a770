// The installed applications and shortcut targets that the button editor
// asks for, from fixture folders of desktop entries.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync, symlinkSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { eventually, withCompanion } from './lib/companion.mjs';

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
      { name: 'Shell', path: '"/usr/bin/sh" -c "echo \\"100%\\""', icon: null, publisher: 'Start Menu' },
      { name: 'Texteditor (AT)', path: '/bin/sh', icon: 'accessories-text-editor', publisher: 'Start Menu' },
      { name: 'User Copy', path: '"/bin/ls" -l', icon: null, publisher: 'Start Menu' },
      { name: 'Writer', path: '"/usr/bin/env" --chdir=/tmp true', icon: '/usr/share/icons/writer.png', publisher: 'Start Menu' },
    ]);
  }, { env: ENV });
});

test('resolve_shortcut gives the program a desktop entry, an executable file or a link stands for, never running anything', async () => {
  await withCompanion(async ({ c, dirs }) => {
    const entry = join(dirs.root, "it's $(touch pwned).desktop");
    writeFileSync(entry, '[Desktop Entry]\nType=Application\nExec="/opt/My App/run" --flag %U\n');
    symlinkSync(entry, join(dirs.root, 'link'));
    const tool = join(dirs.root, 'tool');
    writeFileSync(tool, '#!/bin/sh\ntouch pwned\n');
    chmodSync(tool, 0o755);
    symlinkSync(tool, join(dirs.root, 'tool-link'));
    writeFileSync(join(dirs.root, 'README'), 'text');
    symlinkSync(join(dirs.root, 'README'), join(dirs.root, 'readme-link'));
    const cases = [
      [{ lnkPath: entry }, { ok: '"/opt/My App/run" --flag' }],
      [{ lnkPath: join(dirs.root, 'link') }, { ok: '"/opt/My App/run" --flag' }],
      [{ lnkPath: tool }, { ok: tool }],
      [{ lnkPath: join(dirs.root, 'tool-link') }, { ok: tool }],
      [{ lnkPath: join(dirs.root, 'README') }, { err: 'Could not resolve shortcut target' }],
      [{ lnkPath: join(dirs.root, 'readme-link') }, { err: 'Could not resolve shortcut target' }],
      [{ lnkPath: join(dirs.root, 'missing.desktop') }, { err: 'Could not resolve shortcut target' }],
      [{ lnkPath: dirs.root }, { err: 'Could not resolve shortcut target' }],
    ];
    for (const [args, expected] of cases) assert.deepEqual((await c.ipc('resolve_shortcut', args)).body, expected, args.lnkPath);
    assert.match((await c.ipc('resolve_shortcut', {})).body.err, /lnkPath/);
    assert.equal(existsSync(join(dirs.root, 'pwned')) || existsSync('pwned'), false);
  }, { env: ENV });
});

// Entries whose commands carry arguments: as listed, stored as a button's
// program path (what the picker does) and pressed from a pad, each runs its
// program with its arguments. The program is a real script in a folder whose
// name has a blank; it writes what it was given.
test('a listed application with arguments runs with them when its button is pressed', async () => {
  const setup = (dirs) => {
    const tools = join(dirs.root, 'My Tools');
    mkdirSync(tools);
    const record = join(tools, 'record');
    const out = join(dirs.root, 'record.out');
    writeFileSync(record, `#!/bin/sh\nprintf '%s\\n' "tag=\${RECORD_TAG:-}" "$@" > '${out}.part' && /bin/mv '${out}.part' '${out}'\n`);
    chmodSync(record, 0o755);
    const apps = join(dirs.root, 'share', 'applications');
    mkdirSync(apps, { recursive: true });
    const entry = (name, exec) => `[Desktop Entry]\nType=Application\nName=${name}\nExec=${exec}\n`;
    const quoted = `"${record}"`;
    writeFileSync(join(apps, 'direct.desktop'), entry('Direct', `${quoted} --name "two words" "say \\\\"hi\\\\"" 100%% %U`));
    writeFileSync(join(apps, 'through-env.desktop'), entry('Through env', `env RECORD_TAG=from-env ${quoted} plain`));
    return {
      out,
      env: {
        VELMORA_SIM: 'input,volume,capture,media,sound,clipboard,power,autostart',
        XDG_DATA_DIRS: join(dirs.root, 'share'),
        XDG_DATA_HOME: join(dirs.root, 'no-user-apps'),
        PATH: '/usr/bin:/bin',
      },
    };
  };
  await withCompanion(async ({ c, out, connect }) => {
    const listed = (await c.ipc('list_installed_apps')).body.ok;
    const pathOf = (name) => listed.find((a) => a.name === name).path;
    assert.match(pathOf('Through env'), /^"\/usr\/bin\/env" RECORD_TAG=from-env "/);
    const buttons = [
      { id: 'direct', label: 'Direct', backgroundColor: '#334155', actionType: 'app', appPath: pathOf('Direct') },
      { id: 'env', label: 'Env', backgroundColor: '#334155', actionType: 'app', appPath: pathOf('Through env') },
    ];
    const layout = { activeBoardId: 'b1', boards: [{ id: 'b1', name: 'Main', buttons }] };
    assert.deepEqual((await c.ipc('save_layout_config', { layout })).body, { ok: null });
    const pad = await connect({ greeting: true });
    const cases = [
      [buttons[0], ['tag=', '--name', 'two words', 'say "hi"', '100%']],
      [buttons[1], ['tag=from-env', 'plain']],
    ];
    for (const [button, argv] of cases) {
      rmSync(out, { force: true });
      pad.sendMessage('press', button);
      await eventually(() => existsSync(out), { what: `${button.id} ran` });
      assert.deepEqual(readFileSync(out, 'utf8').split('\n').slice(0, -1), argv, button.appPath);
    }
    await pad.roundTrip();
    assert.deepEqual(pad.messages.filter((m) => m.type === 'toast'), []);
    await pad.close();
  }, { setup });
});
