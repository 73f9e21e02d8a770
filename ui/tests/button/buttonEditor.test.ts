import { flushPromises, mount } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import ButtonEditorPanel from '../../src/components/button/ButtonEditorPanel.vue'
import AppPickerModal from '../../src/components/button/AppPickerModal.vue'
import { installEditorKeys } from '../../src/editor/editorKeys'
import { normalizeLayout } from '../../src/layout/normalize'
import { useButtonEditorStore } from '../../src/stores/buttonEditor'
import { useLayoutStore } from '../../src/stores/layout'
import { useToastStore } from '../../src/stores/toast'
import { FakeBridge, removeBridge, settle } from '../fakeBridge'
import { freshDashboard } from '../freshDashboard'
import { TEXTS } from '../layout/texts'

let bridge: FakeBridge

const grid = {
  boards: [{
    id: 'a', name: 'A', gridUnit: 3, rows: 9, cols: 12,
    pages: [
      { id: 'p1', name: 'One', buttons: [
        { id: 'one', label: 'Button 1', x: 0, y: 0, w: 1, h: 1, actionType: 'media', mediaAction: 'next', buttonKind: 'action' },
        { id: 'big', label: 'Big', x: 3, y: 0, w: 3, h: 3, actionType: 'shortcut', shortcutValue: 'Ctrl+F1' },
      ] },
      { id: 'p2', name: 'Two', buttons: [] },
    ],
  }],
}

async function open() {
  localStorage.setItem('local_layout', JSON.stringify(normalizeLayout(grid, TEXTS)))
  const layout = useLayoutStore()
  const editor = useButtonEditorStore()
  await settle()
  const wrapper = mount(ButtonEditorPanel, { attachTo: document.body })
  return { layout, editor, wrapper }
}

const saved = (_layout: unknown, id: string) =>
  JSON.parse(localStorage.getItem('local_layout_draft')!).pages.flatMap((p: { buttons: unknown[] }) => p.buttons).find((b: { id: string }) => b.id === id)

beforeEach(() => {
  bridge = freshDashboard()
})
afterEach(() => {
  document.body.innerHTML = ''
  removeBridge()
})

describe('the button editor', () => {
  it('shows the empty hint, then the selected button at its own action', async () => {
    const { layout, editor, wrapper } = await open()
    expect(wrapper.find('[data-testid="editor-empty"]').exists()).toBe(true)
    layout.selectedId = 'one'
    await flushPromises()
    expect(editor.actionTab).toBe('media')
    expect(wrapper.get('[data-testid="fn-media"]').attributes('aria-pressed')).toBe('true')
  })

  it('a slider chosen for a 1 × 1 button grows it to 3 × 1 and marks the layout unsaved', async () => {
    const { layout, wrapper } = await open()
    layout.selectedId = 'big'
    await flushPromises()
    await wrapper.get('[data-testid="fn-command"]').trigger('click')
    layout.selectedId = 'one'
    await flushPromises()
    await wrapper.get('[data-testid="fn-link"]').trigger('click')
    await wrapper.get('[data-testid="form-slider"]').trigger('click')
    const b = saved(layout, 'one')
    expect([b.buttonKind, b.actionType, b.w, b.h]).toEqual(['slider', 'link', 3, 1])
    expect(b.sliderConfig).toEqual({ min: 0, max: 100, step: 1 })
    expect(saved(layout, 'big').actionType).toBe('command')
    expect(layout.dirty).toBe(true)
  })

  it('the clipboard tile stores the pool\'s label in the page\'s language, never its key', async () => {
    const { layout, wrapper } = await open()
    layout.selectedId = 'one'
    await flushPromises()
    await wrapper.get('[data-testid="fn-clip"]').trigger('click')
    expect(saved(layout, 'one')).toMatchObject({ actionType: 'clip', mediaAction: 'pool', label: 'Clipboard pool' })
  })

  it('writes kind settings only inside the record\'s rules', async () => {
    const { layout, wrapper } = await open()
    layout.selectedId = 'big'
    await flushPromises()
    const type = async (testid: string, value: string) => {
      await wrapper.get(`[data-testid="${testid}"]`).setValue(value)
      await flushPromises()
    }
    await wrapper.get('[data-testid="fn-command"]').trigger('click')
    await wrapper.get('[data-testid="form-slider"]').trigger('click')
    await type('slider-min', '150')
    expect(saved(layout, 'big').sliderConfig).toEqual({ min: 150, max: 250, step: 1 })
    await type('slider-max', '40')
    expect(saved(layout, 'big').sliderConfig).toEqual({ min: 150, max: 250, step: 1 })

    await wrapper.get('[data-testid="fn-custom"]').trigger('click')
    await wrapper.get('[data-testid="custom-display-gauge"]').trigger('click')
    await type('custom-interval', '99999')
    await type('custom-min', '500')
    expect(saved(layout, 'big').customConfig).toMatchObject({ intervalMs: 3_600_000, min: 500, max: 501 })
    expect((wrapper.get('[data-testid="custom-interval"]').element as HTMLInputElement).value).toBe('3600')
  })

  it('a monitor keeps its action type whatever the tab', async () => {
    const { layout, editor, wrapper } = await open()
    layout.selectedId = 'big'
    await flushPromises()
    await wrapper.get('[data-testid="fn-monitor"]').trigger('click')
    editor.actionTab = 'link'
    editor.edit(() => undefined)
    expect(saved(layout, 'big')).toMatchObject({ buttonKind: 'monitor', actionType: 'shortcut' })
  })

  it('records a shortcut while the editor keys rest, and tells the native side', async () => {
    const { layout, editor, wrapper } = await open()
    const remove = installEditorKeys(layout, () => editor.recording)
    layout.selectedId = 'big'
    await flushPromises()
    await wrapper.get('[data-testid="shortcut-record"]').trigger('click')
    expect(bridge.callsOf('set_shortcut_capture')).toEqual([{ enabled: true }])
    const send = (type: string, init: KeyboardEventInit) => window.dispatchEvent(new KeyboardEvent(type, { bubbles: true, ...init }))
    send('keydown', { key: 'Control', code: 'ControlLeft', ctrlKey: true })
    send('keydown', { key: 'Delete', code: 'Delete', ctrlKey: true })
    await flushPromises()
    expect(layout.currentButtons.map((b) => b.id)).toContain('big')
    send('keyup', { key: 'Delete', code: 'Delete', ctrlKey: true })
    await flushPromises()
    expect(saved(layout, 'big').shortcutValue).toBe('Ctrl+Delete')
    expect(bridge.callsOf('set_shortcut_capture')).toEqual([{ enabled: true }, { enabled: false }])
    remove()
  })

  it('chooses a sound through the native dialog and names the button after it', async () => {
    const { layout, wrapper } = await open()
    bridge.answer('dialog.open', '/home/u/Sounds/air-horn.mp3')
    layout.selectedId = 'one'
    await flushPromises()
    await wrapper.get('[data-testid="fn-sound"]').trigger('click')
    await wrapper.get('[data-testid="sound-browse"]').trigger('click')
    await flushPromises()
    expect(bridge.callsOf('dialog.open')[0]).toEqual({
      multiple: false,
      directory: false,
      filters: [{ name: 'Audio', extensions: ['wav', 'mp3', 'm4a', 'aac', 'wma', 'ogg', 'flac'] }],
    })
    expect(saved(layout, 'one')).toMatchObject({ actionType: 'sound', appPath: '/home/u/Sounds/air-horn.mp3', label: 'air-horn' })
    bridge.answer('execute_button_action', new Error('natv.unknownThing|gone'))
    await wrapper.get('[data-testid="sound-preview"]').trigger('click')
    await flushPromises()
    expect(bridge.callsOf('execute_button_action')[0].button).toMatchObject({ id: 'one', actionType: 'sound' })
    expect(wrapper.get('[data-testid="sound-error"]').text()).toContain('gone')
  })

  it('keeps a typed on-icon of a toggle only where an icon may stand', async () => {
    const { layout, wrapper } = await open()
    layout.selectedId = 'big'
    await flushPromises()
    await wrapper.get('[data-testid="form-toggle"]').trigger('click')
    const field = wrapper.get('[data-testid="toggle-on-icon"]')
    const cases: [string, string | undefined][] = [
      ['  mdi:power  ', 'mdi:power'],
      ['https://evil.example/x.svg', 'mdi:button'],
      ['javascript:alert(1)', 'mdi:button'],
      ['data:image/svg+xml;base64,PHN2Zz4=', 'mdi:button'],
      ['data:image/png;base64,iVBORw0KGgo=', 'data:image/png;base64,iVBORw0KGgo='],
      ['   ', undefined],
    ]
    for (const [typed, stored] of cases) {
      await field.setValue(typed)
      expect(saved(layout, 'big').toggleConfig.onIcon, typed).toBe(stored)
    }
  })

  it('duplicates, notes and deletes', async () => {
    const { layout, wrapper } = await open()
    layout.selectedId = 'big'
    await flushPromises()
    await wrapper.get('[data-testid="button-note"]').setValue('n'.repeat(310))
    expect(saved(layout, 'big').note).toHaveLength(300)
    await wrapper.get('[data-testid="duplicate-button"]').trigger('click')
    expect(layout.currentButtons).toHaveLength(3)
    expect(layout.selectedId).not.toBe('big')
    await wrapper.get('[data-testid="delete-button"]').trigger('click')
    expect(layout.currentButtons.map((b) => b.id)).toEqual(['one', 'big'])
  })
})

describe('the style tab', () => {
  it('applies a short hex colour on leaving the field and puts back one that does not parse', async () => {
    const { layout, wrapper } = await open()
    layout.selectedId = 'big'
    await flushPromises()
    await wrapper.get('[data-testid="editor-tab-style"]').trigger('click')
    const hex = wrapper.get('[data-testid="colour-hex"]')
    await hex.trigger('focus')
    await hex.setValue('#ab')
    expect(wrapper.get('[data-testid="colour-hint"]').text()).toBe('A hex colour, for example #4f46e5')
    await hex.trigger('blur')
    expect((hex.element as HTMLInputElement).value).toBe('')
    await hex.trigger('focus')
    await hex.setValue('#abcd')
    expect(wrapper.get('[data-testid="colour-hint"]').text()).toBe('Not a valid hex colour')
    await hex.setValue('#ABC')
    await hex.trigger('blur')
    expect(saved(layout, 'big').backgroundColor).toBe('#aabbcc')
  })

  it('moves the button to another page, shows that page and keeps it selected', async () => {
    const { layout, wrapper } = await open()
    layout.selectedId = 'big'
    await flushPromises()
    await wrapper.get('[data-testid="editor-tab-style"]').trigger('click')
    await wrapper.get('[data-testid="style-page"]').setValue('1')
    await flushPromises()
    expect(layout.currentPageIndex).toBe(1)
    expect(layout.selectedId).toBe('big')
    expect(layout.currentButtons.map((b) => b.id)).toEqual(['big'])
  })

  it('refuses a file that is not an image with its toast', async () => {
    const { layout, wrapper } = await open()
    layout.selectedId = 'big'
    await flushPromises()
    await wrapper.get('[data-testid="editor-tab-style"]').trigger('click')
    const input = wrapper.get('[data-testid="icon-upload"]').element as HTMLInputElement
    Object.defineProperty(input, 'files', { value: [new File(['hello'], 'a.txt', { type: 'text/plain' })], configurable: true })
    await wrapper.get('[data-testid="icon-upload"]').trigger('change')
    await flushPromises()
    expect(useToastStore().latest).toMatchObject({ kind: 'error', message: 'Choose a PNG or JPEG image' })
    expect(layout.currentButtons[1].icon).toBeUndefined()
  })
})

describe('the app picker', () => {
  const apps = [
    { name: 'Firefox ESR', path: '/usr/bin/firefox-esr', icon: null, publisher: 'Start Menu' },
    { name: 'Calculator', path: '/usr/bin/gnome-calculator', icon: null, publisher: 'Start Menu' },
  ]

  it('shows the cached list at once, keeps recent picks first and sets only the path', async () => {
    localStorage.setItem('app-picker:apps', JSON.stringify(apps))
    const { layout } = await open()
    localStorage.setItem('app-picker:recents', JSON.stringify(['/usr/bin/gnome-calculator', 7]))
    bridge.answer('list_installed_apps', apps)
    layout.selectedId = 'big'
    await flushPromises()
    const picker = mount(AppPickerModal, { attachTo: document.body })
    const names = () => picker.findAll('[data-testid="app-row"]').map((r) => r.text().split('Start Menu')[0].trim())
    expect(names()).toEqual(['Calculator', 'Firefox ESR', 'Calculator'])
    expect(picker.text()).toContain('All apps (2)')
    await picker.get('[data-testid="app-search"]').setValue('firfox')
    await picker.get('[data-testid="app-search"]').trigger('keydown', { key: 'Enter' })
    expect(saved(layout, 'big')).toMatchObject({ appPath: '/usr/bin/firefox-esr', label: 'Big' })
    expect(JSON.parse(localStorage.getItem('app-picker:recents')!)).toEqual(['/usr/bin/firefox-esr', '/usr/bin/gnome-calculator'])
    expect(picker.emitted('close')).toHaveLength(1)
  })

  it('says when nothing could be loaded', async () => {
    await open()
    bridge.answer('list_installed_apps', new Error('boom'))
    const picker = mount(AppPickerModal, { attachTo: document.body })
    await flushPromises()
    expect(picker.text()).toContain('App browsing not available on this platform')
  })
})
