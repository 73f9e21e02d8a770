import { mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import FreeGrid from '../../src/components/editor/FreeGrid.vue'
import { setLocale } from '../../src/i18n'
import type { IdRect } from '../../src/layout/placement'
import type { LayoutButton } from '../../src/layout/types'

// Every element measures 1200 × 900 px at the page origin, so a 12 × 9
// grid has cells of 100 × 100 px. Tiles read the stores' metrics and outputs.
// `zoom` is the page's own zoom: the viewport pixels per CSS pixel.
function measureElements(zoom = 1): void {
  vi.spyOn(HTMLElement.prototype, 'offsetWidth', 'get').mockReturnValue(1200)
  vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockReturnValue(900)
  const [w, h] = [1200 * zoom, 900 * zoom]
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue(
    { left: 0, top: 0, right: w, bottom: h, width: w, height: h, x: 0, y: 0, toJSON: () => ({}) } as DOMRect,
  )
}

beforeEach(() => {
  setLocale('en')
  setActivePinia(createPinia())
  measureElements()
})
afterEach(() => vi.restoreAllMocks())

const button = (id: string, x: number, y: number, w = 3, h = 3): LayoutButton => ({ id, label: id, x, y, w, h })

function grid(props: Partial<{ buttons: LayoutButton[]; rows: number; cols: number; minRows: number; minCols: number; dropResolver: (id: string, x: number, y: number) => boolean }> = {}) {
  return mount(FreeGrid, {
    props: {
      buttons: [button('a', 0, 0), button('b', 3, 0)],
      rows: 9,
      cols: 12,
      selectedId: null,
      minRows: 6,
      minCols: 9,
      ...props,
    },
    attachTo: document.body,
  })
}

// jsdom has no PointerEvent; a mouse event of the same name carries what the grid reads.
function pointer(type: string, x: number, y: number, target: EventTarget = window): void {
  target.dispatchEvent(new MouseEvent(type, { clientX: x, clientY: y, button: 0, bubbles: true }))
}

function drag(wrapper: VueWrapper, selector: string, from: [number, number], to: [number, number], release = true): void {
  pointer('pointerdown', ...from, wrapper.get(selector).element)
  pointer('pointermove', ...to)
  if (release) pointer('pointerup', ...to)
}

const committed = (wrapper: VueWrapper) =>
  (wrapper.emitted('commit') ?? []).map(([rects, rows, cols]) => ({
    rects: (rects as IdRect[]).map((r) => [r.id, r.x, r.y, r.w, r.h]),
    rows,
    cols,
  }))

describe('FreeGrid', () => {
  it('draws each tile inset by 3 px in its cells', async () => {
    const wrapper = grid()
    await wrapper.vm.$nextTick()
    const style = (wrapper.get('[data-tile]').element as HTMLElement).style
    expect([style.left, style.top, style.width, style.height]).toEqual(['3px', '3px', '294px', '294px'])
    wrapper.unmount()
  })

  it('moves a tile onto another and commits both places after the push', () => {
    const wrapper = grid()
    drag(wrapper, '[data-tile]', [150, 150], [440, 160])
    expect(wrapper.emitted('select')).toEqual([['a']])
    expect(committed(wrapper)).toEqual([{ rects: [['a', 3, 0, 3, 3], ['b', 0, 0, 3, 3]], rows: 9, cols: 12 }])
    expect(wrapper.emitted('dragging')?.map((e) => e[3])).toEqual([true, false])
    wrapper.unmount()
  })

  // A browser tab at a larger text size zooms the page's root: pointer
  // positions then count twice as many pixels as the canvas's own sizes.
  it('counts pointer moves and double-clicks in cells on a zoomed page', async () => {
    vi.restoreAllMocks()
    measureElements(2)
    const wrapper = grid()
    await wrapper.vm.$nextTick()
    expect((wrapper.get('[data-testid="grid-canvas"]').element as HTMLElement).style.width).toBe('1200px')
    drag(wrapper, '[data-tile]', [300, 300], [900, 320])
    expect(committed(wrapper)).toEqual([{ rects: [['a', 3, 0, 3, 3], ['b', 0, 0, 3, 3]], rows: 9, cols: 12 }])
    wrapper.get('[data-testid="grid-canvas"]').element.dispatchEvent(new MouseEvent('dblclick', { clientX: 1500, clientY: 840, bubbles: true }))
    expect(wrapper.emitted('add-at')).toEqual([[7, 4]])
    wrapper.unmount()
  })

  it('commits nothing for a click or for a move taken by another page', () => {
    const wrapper = grid({ dropResolver: () => true })
    drag(wrapper, '[data-tile]', [150, 150], [150, 150])
    drag(wrapper, '[data-tile]', [150, 150], [700, 500])
    expect(wrapper.emitted('commit')).toBeUndefined()
    wrapper.unmount()
  })

  it('resizes from a handle, shows the size, and opens a spare strip at the edge', async () => {
    const wrapper = grid({ buttons: [button('a', 6, 0)] })
    drag(wrapper, '[data-handle="e"]', [900, 150], [1195, 150], false)
    await wrapper.vm.$nextTick()
    expect(wrapper.find('[data-testid="spare-cols"]').exists()).toBe(true)
    expect(wrapper.get('[data-testid="drag-label"]').text()).toMatch(/^\d+×3 · grows to 5 × 3$/)
    pointer('pointerup', 1195, 150)
    const [commit] = committed(wrapper)
    expect(commit.cols).toBe(15)
    expect(commit.rects[0][0]).toBe('a')
    wrapper.unmount()
  })

  it('shows the limit banner instead when the grid is at its column limit', async () => {
    const wrapper = grid({ cols: 39, buttons: [button('a', 30, 0)] })
    drag(wrapper, '[data-handle="e"]', [1000, 50], [1198, 50], false)
    await wrapper.vm.$nextTick()
    expect(wrapper.find('[data-testid="spare-cols"]').exists()).toBe(false)
    expect(wrapper.get('[data-testid="limit-cols"]').text()).toBe('At most 13 columns')
    pointer('pointerup', 1198, 50)
    wrapper.unmount()
  })

  it('asks to add a button on a double-clicked empty cell only', async () => {
    const wrapper = grid()
    const canvas = wrapper.get('[data-testid="grid-canvas"]')
    canvas.element.dispatchEvent(new MouseEvent('dblclick', { clientX: 750, clientY: 420, bubbles: true }))
    await wrapper.get('[data-tile]').trigger('dblclick')
    expect(wrapper.emitted('add-at')).toEqual([[7, 4]])
    wrapper.unmount()
  })

  it('steps rows and columns by a standard cell, never below what fits', async () => {
    const wrapper = grid({ minRows: 9, minCols: 9 })
    const rowsDown = wrapper.get('[data-testid="rows-stepper"] [data-step="down"]')
    expect(rowsDown.attributes('disabled')).toBeDefined()
    await wrapper.get('[data-testid="rows-stepper"] [data-step="up"]').trigger('click')
    await wrapper.get('[data-testid="cols-stepper"] [data-step="down"]').trigger('click')
    expect(wrapper.emitted('resize-canvas')).toEqual([[12, 12], [9, 9]])
    expect(wrapper.get('[data-testid="cols-stepper"] [data-step="value"]').text()).toBe('4')
    wrapper.unmount()
  })
})
