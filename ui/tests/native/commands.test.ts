import { afterEach, describe, expect, it } from 'vitest'
import * as commands from '../../src/native/commands'
import { FakeBridge, removeBridge } from '../fakeBridge'

const layout = { boards: [], activeBoardId: 'b1' }
const button = { id: 'b7', label: 'x', backgroundColor: '#000000', actionType: 'shortcut', x: 0, y: 0, w: 3, h: 3 }

// Each call as the native side must receive it: the command's exact name and
// its argument keys.
const cases: Array<[string, () => Promise<unknown>, string, Record<string, unknown>]> = [
  ['saveLayoutConfig', () => commands.saveLayoutConfig(layout), 'save_layout_config', { layout }],
  ['exportLayoutToPath', () => commands.exportLayoutToPath('/tmp/a.json', layout), 'export_layout_to_path', { path: '/tmp/a.json', layout }],
  ['disconnectClient', () => commands.disconnectClient('10.0.0.2:5000'), 'disconnect_client', { conn: '10.0.0.2:5000' }],
  ['setAudioOutput', () => commands.setAudioOutput('p1', 'o2'), 'set_audio_output', { clientId: 'p1', outputId: 'o2' }],
  ['setAudioTarget', () => commands.setAudioTarget(''), 'set_audio_target', { clientId: '' }],
  ['setAudioVolume with one change', () => commands.setAudioVolume('p1', { volume: 0.25 }), 'set_audio_volume', { clientId: 'p1', volume: 0.25, sync: null, boost: null }],
  ['setAudioVolume with every change', () => commands.setAudioVolume('p1', { volume: 0, sync: false, boost: true }), 'set_audio_volume', { clientId: 'p1', volume: 0, sync: false, boost: true }],
  ['setRunInBackground', () => commands.setRunInBackground(false), 'set_run_in_background', { enabled: false }],
  ['setAudioNormalize', () => commands.setAudioNormalize(true), 'set_audio_normalize', { enabled: true }],
  ['setAppLocale', () => commands.setAppLocale('vi-VN'), 'set_app_locale', { locale: 'vi-VN' }],
  ['saveServerConfig', () => commands.saveServerConfig({ wsPort: 9000, webEnabled: false, webPort: 8090 }), 'save_server_config', { config: { wsPort: 9000, webEnabled: false, webPort: 8090 } }],
  ['executeButtonAction', () => commands.executeButtonAction(button), 'execute_button_action', { button }],
  ['setShortcutCapture', () => commands.setShortcutCapture(true), 'set_shortcut_capture', { enabled: true }],
  ['openExternalLink', () => commands.openExternalLink('https://example.com'), 'open_external_link', { url: 'https://example.com' }],
  ['resolveShortcut', () => commands.resolveShortcut('C:\\a.lnk'), 'resolve_shortcut', { lnkPath: 'C:\\a.lnk' }],
  ['getServerInfo', () => commands.getServerInfo(), 'get_server_info', {}],
  ['getInputPermissionDiagnostics', () => commands.getInputPermissionDiagnostics(), 'get_input_permission_diagnostics', {}],
  ['listInstalledApps', () => commands.listInstalledApps(), 'list_installed_apps', {}],
]

describe('IPC commands', () => {
  afterEach(removeBridge)

  it.each(cases)('%s', async (_name, call, command, args) => {
    const bridge = new FakeBridge({ [command]: 'answer' }).install()
    await expect(call()).resolves.toBe('answer')
    expect(bridge.calls).toEqual([{ command, args }])
  })

  it('rejects with the native error text', async () => {
    new FakeBridge({ open_accessibility_settings: new Error('natv.macosOnly|') }).install()
    await expect(commands.openAccessibilitySettings()).rejects.toBe('natv.macosOnly|')
  })

  it('needs the bridge', async () => {
    await expect(commands.getClients()).rejects.toThrow('no native bridge for get_clients')
  })
})
