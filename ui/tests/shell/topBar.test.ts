import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import DevicesPopover from '../../src/components/DevicesPopover.vue'
import HighlightedTranslation from '../../src/components/HighlightedTranslation.vue'
import { setLocale } from '../../src/i18n'
import { useServerStore } from '../../src/stores/server'
import { FakeBridge, removeBridge } from '../fakeBridge'

const pixel = { conn: '192.168.1.7:50000', name: 'Pixel', ip: '192.168.1.7', platform: 'android', connectedAt: new Date(2026, 0, 1, 9, 5).getTime(), standby: true }

describe('devices popover', () => {
  let bridge: FakeBridge
  beforeEach(() => {
    setLocale('en')
    setActivePinia(createPinia())
    bridge = new FakeBridge({ get_clients: [pixel] }).install()
  })
  afterEach(removeBridge)

  it('asks for the clients only when opened, follows changes and disconnects a row', async () => {
    useServerStore().deviceCount = 1
    const wrapper = mount(DevicesPopover, { attachTo: document.body })
    expect(wrapper.text()).toContain('1 device')
    expect(wrapper.text()).not.toContain('1 devices')
    expect(bridge.callsOf('get_clients')).toEqual([])

    await wrapper.get('[data-testid="devices-badge"]').trigger('click')
    await flushPromises()
    expect(bridge.callsOf('get_clients')).toHaveLength(1)
    expect(wrapper.text()).toContain('Pixel')
    expect(wrapper.text()).toContain('standby')
    expect(wrapper.text()).toContain('since 09:05')

    await wrapper.get('[data-testid="devices-popover"] button').trigger('click')
    expect(bridge.callsOf('disconnect_client')).toEqual([{ conn: pixel.conn }])

    bridge.emit('clients-changed', [])
    await flushPromises()
    expect(wrapper.text()).toContain('No device is connected')

    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    await flushPromises()
    expect(wrapper.find('[data-testid="devices-popover"]').exists()).toBe(false)
    expect(bridge.listening('clients-changed')).toBe(0)
    wrapper.unmount()
  })
})

describe('highlighted translations', () => {
  it('draws the marked placeholder as its own element', () => {
    setLocale('en')
    const wrapper = mount(HighlightedTranslation, { props: { messageKey: 'editor.linkOpenWith', marks: { domain: 'example.com' } } })
    expect(wrapper.get('code').text()).toBe('example.com')
    expect(wrapper.text()).toBe('Opens example.com in your default browser')
  })
})
