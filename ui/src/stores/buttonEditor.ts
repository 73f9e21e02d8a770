import { defineStore } from 'pinia'
import { computed, ref, watch } from 'vue'
import { applyActionTab, chooseTile, setKind, setTextMode } from '../button/edits'
import type { ButtonKind } from '../button/kinds'
import { minSizeOf } from '../layout/geometry'
import type { LayoutButton } from '../layout/types'
import { setShortcutCapture } from '../native/commands'
import { hasBridge } from '../native/bridge'
import { t } from '../i18n'
import { deepCopy } from '../util/jsonValue'
import { useLayoutStore } from './layout'

export type EditorTab = 'function' | 'style'

// The button editor's state: the selected button, the current action tab,
// the open editor tab and whether the shortcut recorder runs. Every change
// of the button commits at once through the layout store.
export const useButtonEditorStore = defineStore('buttonEditor', () => {
  const layout = useLayoutStore()
  const actionTab = ref('shortcut')
  const tab = ref<EditorTab>('function')
  const recording = ref(false)

  const button = computed<LayoutButton | null>(
    () => layout.currentButtons.find((b) => b.id === layout.selectedId) ?? null,
  )

  // A new selection opens the Function tab at the button's own action.
  watch(
    () => layout.selectedId,
    (id) => {
      if (id === null) return
      tab.value = 'function'
      const type = button.value?.actionType
      actionTab.value = typeof type === 'string' ? type : 'shortcut'
    },
  )

  // Changes a copy of the selected button and commits it; the button then
  // runs the current action tab.
  // A change that answers false is dropped.
  function edit(change: (b: LayoutButton) => void | false): void {
    const id = layout.selectedId
    if (id === null) return
    const copy = deepCopy(layout.layout)
    const target = copy.pages[layout.currentPageIndex]?.buttons.find((b) => b.id === id)
    if (!target) return
    if (change(target) === false) return
    applyActionTab(target, actionTab.value)
    layout.updateLayout(copy)
    growToKindMinimum(id)
  }

  // A kind that needs more room than the button has makes it bigger in place.
  function growToKindMinimum(id: string): void {
    const b = layout.currentButtons.find((x) => x.id === id)
    if (!b) return
    const min = minSizeOf(b.buttonKind)
    if (b.w >= min.w && b.h >= min.h) return
    layout.placeButton(id, { x: b.x, y: b.y, w: Math.max(b.w, min.w), h: Math.max(b.h, min.h) })
  }

  function setKindOf(kind: ButtonKind): void {
    edit((b) => setKind(b, kind))
  }

  // A tile of the function picker; nothing when it is already the highlighted one.
  function chooseFunction(tile: string): void {
    edit((b) => {
      const next = chooseTile(b, tile, actionTab.value, (key) => t(key))
      if (next === null) return false
      actionTab.value = next
    })
  }

  function chooseTextMode(mode: 'label' | 'text'): void {
    edit((b) => {
      actionTab.value = setTextMode(b, mode, actionTab.value)
    })
  }

  function setActionTab(next: string): void {
    actionTab.value = next
    edit(() => undefined)
  }

  function setRecording(on: boolean): void {
    if (recording.value === on) return
    recording.value = on
    if (hasBridge()) setShortcutCapture(on).catch(() => undefined)
  }

  return { actionTab, tab, recording, button, edit, setKindOf, chooseFunction, chooseTextMode, setActionTab, setRecording }
})
