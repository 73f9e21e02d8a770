// The dashboard's IPC commands and framework services through the headless
// shell, as the dashboard calls them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { eventually, freePort, withCompanion } from './lib/companion.mjs';

const ok = (value) => ({ ok: value });

const SERVER_INFO_FIELDS = ['ip', 'port', 'configuredWsPort', 'runningWsPort', 'webEnabled', 'webPort', 'wsReady',
  'wsBindError', 'webReady', 'webBindError'];
const APPLICATIONS = join(dirname(fileURLToPath(import.meta.url)), '..', 'fixtures', 'applications', 'system');

test('commands answer their main paths', async () => {
  await withCompanion(async ({ c, dirs, wsPort }) => {
    const layout = { boards: [], activeBoardId: 'b1', extra: { kept: 1.5 } };
    const exportPath = join(dirs.root, 'exported.json');
    const cases = [
      ['get_run_in_background', {}, ok(true)],
      ['set_run_in_background', { enabled: false }, ok(null)],
      ['get_run_in_background', {}, ok(false)],
      ['get_audio_normalize', {}, ok(true)],
      ['set_audio_normalize', { enabled: false }, ok(null)],
      ['get_audio_normalize', {}, ok(false)],
      ['set_shortcut_capture', { enabled: true }, ok(null)],
      ['refresh_tray', {}, ok(null)],
      ['set_android_orientation', { mode: -1 }, ok(null)],
      ['open_accessibility_settings', {}, { err: 'natv.macosOnly|' }],
      ['request_input_permission', {}, ok(true)],
      ['set_app_locale', { locale: 'vi-VN' }, ok(null)],
      ['get_server_config', {}, ok({ wsPort, webEnabled: false, webPort: 8090 })],
      ['save_server_config', { config: { wsPort: 9000, webEnabled: true, webPort: 9000 } }, { err: 'wsPort and webPort must be different when webEnabled is true' }],
      ['save_server_config', { config: { wsPort: 1023, webEnabled: false, webPort: 9001 } }, { err: 'wsPort must be in range 1024..=65535' }],
      ['save_server_config', { config: { wsPort: 9000, webEnabled: false, webPort: 9000 } }, ok(null)],
      ['save_layout_config', { layout }, ok(null)],
      ['export_layout_to_path', { path: exportPath, layout }, ok(null)],
      ['get_clients', {}, ok([])],
      ['get_audio_outputs', {}, ok([])],
      ['get_active_connection_count', {}, ok(0)],
      ['disconnect_client', { conn: '10.0.0.2:5000' }, ok(false)],
      ['open_external_link', { url: 'javascript:alert(1)' }, null],
    ];
    for (const [command, args, expected] of cases) {
      const r = await c.ipc(command, args);
      assert.equal(r.status, 200, command);
      if (expected === null) assert.equal(typeof r.body.err, 'string', command);
      else assert.deepEqual(r.body, expected, `${command} ${JSON.stringify(args)}`);
    }
    const prefs = readFileSync(join(dirs.appConfig, 'app_prefs.json'), 'utf8');
    assert.equal(prefs, '{"audioNormalize":false,"runInBackground":false}');
    const server = JSON.parse(readFileSync(join(dirs.appConfig, 'server.json'), 'utf8'));
    assert.deepEqual(server, { wsPort: 9000, webEnabled: false, webPort: 9000 });
    const written = readFileSync(join(dirs.appConfig, 'layout.json'), 'utf8');
    assert.deepEqual(JSON.parse(written), layout);
    assert.equal(readFileSync(exportPath, 'utf8'), written);

    const info = (await c.ipc('get_server_info')).body.ok;
    assert.deepEqual(Object.keys(info), SERVER_INFO_FIELDS);
    // The saved port takes effect only after a restart.
    assert.equal(info.port, 9000);
    assert.equal(info.runningWsPort, wsPort);
    assert.equal(info.wsReady, true);
    assert.equal(info.webReady, false);
  });
});

test('arguments are checked before a body runs', async () => {
  await withCompanion(async ({ c }) => {
    const cases = [
      ['set_shortcut_capture', {}, /^invalid args `enabled` for command `set_shortcut_capture`: .*missing required key enabled/],
      ['set_run_in_background', { enabled: 'no' }, /^invalid args `enabled` for command `set_run_in_background`: invalid type: string "no", expected a boolean/],
      ['set_android_orientation', { mode: 2147483648 }, /^invalid args `mode` for command `set_android_orientation`/],
      ['set_android_orientation', { mode: 1.5 }, /^invalid args `mode`/],
      ['set_app_locale', { locale: 5 }, /^invalid args `locale`/],
      ['disconnect_client', {}, /^invalid args `conn`/],
      ['save_layout_config', {}, /^invalid args `layout`/],
      ['export_layout_to_path', { layout: {} }, /^invalid args `path`/],
      ['save_server_config', { config: { wsPort: 9000 } }, /^invalid args `config`/],
    ];
    for (const [command, args, pattern] of cases) {
      const r = await c.ipc(command, args);
      assert.equal(r.status, 200, command);
      assert.match(r.body.err ?? '', pattern, `${command} ${JSON.stringify(args)}`);
    }
    assert.deepEqual((await c.ipc('get_run_in_background')).body, ok(true), 'a refused call changed nothing');
  });
});

test('unknown and wrongly-cased names are refused', async () => {
  await withCompanion(async ({ c }) => {
    for (const name of ['GET_CLIENTS', 'get_Clients', 'no_such_command', 'get_clients ']) {
      const r = await c.ipc(encodeURIComponent(name));
      assert.equal(r.status, 404, name);
      assert.equal(typeof r.body.err, 'string');
    }
  });
});

test('framework services follow the permission table', async () => {
  await withCompanion(async ({ c }) => {
    assert.deepEqual((await c.svc('app.version')).body, ok('26.11.2622'));
    assert.deepEqual((await c.svc('app.identifier')).body, ok('com.orvane.velmora.app'));
    assert.deepEqual((await c.svc('window.setMinSize', { width: 1300, height: 700 })).body, ok(null));
    assert.deepEqual((await c.svc('window.setSize', { width: 1400, height: 800 })).body, ok(null));
    assert.deepEqual((await c.svc('window.innerSize')).body, ok({ width: 1400, height: 800 }));
    for (const refused of ['window.setPosition', 'window.close', 'shell.open', 'fs.readFile']) {
      assert.equal((await c.svc(refused)).status, 403, refused);
    }
    const w = await c.window();
    assert.equal(w.minWidth, 1300);
  });
});

// The members of each record reply as they come over the wire, nested records included.
test('record replies keep their fields in order', async () => {
  await withCompanion(async ({ c, connect }) => {
    const pad = await connect();
    pad.sendMessage('client_info', { name: 'Pixel', platform: 'android', protocol: 5 });
    await eventually(async () => (await c.ipc('get_clients')).body.ok[0]?.name === 'Pixel');
    const cases = [
      ['get_server_config', (v) => v, ['wsPort', 'webEnabled', 'webPort']],
      ['get_server_info', (v) => v, SERVER_INFO_FIELDS],
      ['get_input_permission_diagnostics', (v) => v,
        ['trusted', 'bundleIdentifier', 'executablePath', 'appBundlePath', 'isPackagedApp', 'recommendedAction']],
      ['get_clients', (v) => v[0], ['conn', 'connectedAt', 'ip', 'name', 'platform', 'standby']],
      ['list_installed_apps', (v) => v[0], ['name', 'path', 'icon', 'publisher']],
    ];
    for (const [command, record, fields] of cases) {
      const r = await c.ipc(command);
      assert.ok('ok' in r.body, `${command}: ${JSON.stringify(r.body)}`);
      assert.deepEqual(Object.keys(record(r.body.ok)), fields, command);
    }
    await pad.close();
  }, { env: { XDG_DATA_DIRS: APPLICATIONS } });

  const wsPort = await freePort();
  const blocker = createServer();
  await new Promise((resolve) => blocker.listen(wsPort, '0.0.0.0', resolve));
  await withCompanion(async ({ c }) => {
    const info = (await c.ipc('get_server_info')).body.ok;
    assert.deepEqual(Object.keys(info), SERVER_INFO_FIELDS);
    assert.deepEqual(Object.keys(info.wsBindError), ['port', 'error']);
  }, { wsPort }).finally(() => blocker.close());
});
