// Program, command, link and power actions of stored buttons, run by the real
// program with its real processes port. PATH holds only this test's own
// stand-ins for xdg-open, loginctl and systemctl, so no real tool is reached.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { eventually, withCompanion } from './lib/companion.mjs';

// Every simulated port but the processes one.
const SIM_BUT_PROCESSES = 'input,volume,capture,media,sound,clipboard,power,autostart';

function button(id, fields) {
  return { id, label: id, backgroundColor: '#334155', ...fields };
}

// Stored buttons: what the user configured in the layout.
function storedButtons(dirs) {
  const record = (name) => join(dirs.root, `${name}.ran`);
  return {
    commandWithStderr: button('cmd-stderr', { actionType: 'command', commandValue: "echo 'disk full' >&2; exit 3" }),
    commandSilent: button('cmd-silent', { actionType: 'command', commandValue: 'exit 7' }),
    commandOk: button('cmd-ok', { actionType: 'command', commandValue: `  echo ran > '${record('cmd-ok')}'  ` }),
    commandBlank: button('cmd-blank', { actionType: 'command', commandValue: ' \t ' }),
    appWithArgs: button('app-args', { actionType: 'app', appPath: ` ${join(dirs.tools, 'record-app')} --mode  fast ` }),
    appMissing: button('app-missing', { actionType: 'app', appPath: '/nonexistent/tool -x' }),
    link: button('link', { actionType: 'link', linkUrl: "  https://Example.com/a b?q=$(id)&x='y'\n" }),
    steps: button('steps', {
      actionType: 'command',
      steps: [
        { actionType: 'command', commandValue: `echo one > '${record('step-1')}'` },
        { actionType: 'command', commandValue: 'echo second step broke >&2; exit 4', delayMs: 0 },
        { actionType: 'command', commandValue: `echo three > '${record('step-3')}'` },
      ],
    }),
  };
}

// A stand-in tool that writes its arguments, one a line, to <name>.args.
function addRecorder(dirs, name) {
  const out = join(dirs.root, `${name}.args`);
  const script = `#!/bin/sh\nprintf '%s\\n' "$@" > '${out}.part' && /bin/mv '${out}.part' '${out}'\n`;
  writeFileSync(join(dirs.tools, name), script);
  chmodSync(join(dirs.tools, name), 0o755);
}

async function recorded(dirs, name) {
  const file = join(dirs.root, `${name}.args`);
  await eventually(() => existsSync(file));
  return readFileSync(file, 'utf8');
}

// Stand-in tools on PATH and a layout of the stored buttons; the session
// also holds `buttons`.
function withTools(fn) {
  const setup = (dirs) => {
    dirs.tools = join(dirs.root, 'tools');
    mkdirSync(dirs.tools);
    for (const name of ['xdg-open', 'loginctl', 'systemctl', 'record-app']) addRecorder(dirs, name);
    const buttons = storedButtons(dirs);
    const layout = { boards: [{ id: 'b1', name: 'Main', buttons: Object.values(buttons) }], activeBoardId: 'b1' };
    mkdirSync(dirs.appConfig, { recursive: true });
    writeFileSync(join(dirs.appConfig, 'layout.json'), JSON.stringify(layout));
    return { buttons, env: { VELMORA_SIM: SIM_BUT_PROCESSES, PATH: dirs.tools } };
  };
  return withCompanion(fn, { setup, listen: true });
}

const press = (c, b) => c.ipc('execute_button_action', { button: b });

async function expectFailure(c, events, b, error) {
  const r = await press(c, b);
  assert.deepEqual(r.body, { err: error }, b.id);
  const report = await eventually(() => events.find((e) => e.event === 'action-error' && e.payload.buttonId === b.id));
  assert.deepEqual(report.payload, { buttonId: b.id, error, kind: 'error' });
  await eventually(() => c.stderr.includes(`Action failed (${b.actionType}): ${error}`));
}

test('commands: failures with and without stderr, success, blank', async () => {
  await withTools(async ({ c, dirs, buttons, events, settleEvents }) => {
    await expectFailure(c, events, buttons.commandWithStderr, 'disk full');
    await expectFailure(c, events, buttons.commandSilent, 'Exit code: 7');
    await expectFailure(c, events, buttons.commandBlank, 'Command value is empty');
    assert.deepEqual((await press(c, buttons.commandOk)).body, { ok: null });
    assert.equal(readFileSync(join(dirs.root, 'cmd-ok.ran'), 'utf8'), 'ran\n');
    await settleEvents();
    assert.equal(events.some((e) => e.payload?.buttonId === 'cmd-ok'), false);
  });
});

test('programs: arguments reach a program of our own; a missing one is reported', async () => {
  await withTools(async ({ c, dirs, buttons, events }) => {
    assert.deepEqual((await press(c, buttons.appWithArgs)).body, { ok: null });
    assert.equal(await recorded(dirs, 'record-app'), '--mode\nfast\n');
    await expectFailure(c, events, buttons.appMissing, 'Application path does not exist: /nonexistent/tool');
  });
});

test('links: trimmed and handed to xdg-open as one argument; rejected forms', async () => {
  await withTools(async ({ c, dirs, buttons, events }) => {
    assert.deepEqual((await press(c, buttons.link)).body, { ok: null });
    assert.equal(await recorded(dirs, 'xdg-open'), "https://Example.com/a b?q=$(id)&x='y'\n");

    const rejected = [
      ['', 'Link URL is empty'],
      [`https://example.com/${'a'.repeat(2029)}`, 'Link URL too long'],
      ['file:///etc/passwd', 'Link URL must start with http:// or https:// (got: file:///etc/passwd)'],
      ['https://example.com/\u0007', 'Link URL contains control characters'],
      ['https:///path', 'Link URL is missing a host'],
      ['https://user:pass@example.com/', 'Link URL must not contain credentials (user:pass@)'],
    ];
    for (const [i, [linkUrl, error]] of rejected.entries()) {
      await expectFailure(c, events, button(`bad-link-${i}`, { actionType: 'link', linkUrl }), error);
    }
  });
});

test('power actions run the session tools found on PATH', async () => {
  await withTools(async ({ c, dirs, events }) => {
    const cases = [
      ['lock', 'loginctl', 'lock-session\n'],
      ['sleep', 'systemctl', 'suspend\n'],
      ['shutdown', 'systemctl', 'poweroff\n'],
      ['restart', 'systemctl', 'reboot\n'],
    ];
    for (const [mediaAction, tool, args] of cases) {
      const file = join(dirs.root, `${tool}.args`);
      writeFileSync(file, '');
      const r = await press(c, button(`power-${mediaAction}`, { actionType: 'system', mediaAction }));
      assert.deepEqual(r.body, { ok: null }, mediaAction);
      await eventually(() => readFileSync(file, 'utf8') === args);
    }
    await expectFailure(c, events, button('power-bad', { actionType: 'system', mediaAction: 'Lock' }),
      'Unsupported system action: Lock');
  });
});

test('a step sequence stops at its failing middle step', async () => {
  await withTools(async ({ c, dirs, buttons, events }) => {
    await expectFailure(c, events, buttons.steps, 'second step broke');
    assert.equal(readFileSync(join(dirs.root, 'step-1.ran'), 'utf8'), 'one\n');
    assert.equal(existsSync(join(dirs.root, 'step-3.ran')), false);
  });
});
