import { computed, onBeforeUnmount, ref, type Ref } from 'vue'
import { pointInElement, viewportPerCssPixel } from '../composables/pagePoint'
import { colLimit, minSizeOf, rowLimit, type Rect } from '../layout/geometry'
import type { LayoutButton } from '../layout/types'
import {
  dragTarget,
  growableEdges,
  nearFarEdge,
  NO_GROWTH,
  resizeMinimum,
  stepEdgeGrowth,
  type Cells,
  type DragKind,
  type EdgeGrowth,
} from './gridDrag'

// A pointer drag on the grid canvas: which button, how, where it would go,
// and the spare strips it has opened past the grid's edges.

export interface ActiveDrag {
  id: string
  kind: DragKind
  origin: Rect
  target: Rect
  moved: boolean
  right: EdgeGrowth
  bottom: EdgeGrowth
}

export interface GridDragSource {
  canvas: Ref<HTMLElement | null>
  width: Ref<number>
  height: Ref<number>
  rows(): number
  cols(): number
}

export interface GridDragHandlers {
  moving(drag: ActiveDrag, clientX: number, clientY: number): void
  released(drag: ActiveDrag, clientX: number, clientY: number): void
}

export function useGridDrag(source: GridDragSource, handlers: GridDragHandlers) {
  const drag = ref<ActiveDrag | null>(null)
  // Where the drag began, in the viewport's pixels, and how many of those make a CSS pixel of the canvas.
  let start = { x: 0, y: 0, scale: 1, min: { w: 1, h: 1 } }

  const shownCols = computed(() => source.cols() + (drag.value?.right.spare ?? 0))
  const shownRows = computed(() => source.rows() + (drag.value?.bottom.spare ?? 0))
  const cells = computed<Cells>(() => ({
    cellW: source.width.value / Math.max(1, shownCols.value),
    cellH: source.height.value / Math.max(1, shownRows.value),
    rows: shownRows.value,
    cols: shownCols.value,
  }))

  function followPointer(e: PointerEvent): void {
    const d = drag.value
    const canvas = source.canvas.value
    if (!d || !canvas) return
    const at = pointInElement(canvas, e.clientX, e.clientY)
    const edges = growableEdges(d.kind)
    const nearRight = edges.right && nearFarEdge(at.x, source.width.value, cells.value.cellW)
    const nearBottom = edges.bottom && nearFarEdge(at.y, source.height.value, cells.value.cellH)
    d.right = stepEdgeGrowth(d.right, nearRight, source.cols(), colLimit(source.cols()))
    d.bottom = stepEdgeGrowth(d.bottom, nearBottom, source.rows(), rowLimit(source.rows()))
    const dx = (e.clientX - start.x) / start.scale
    const dy = (e.clientY - start.y) / start.scale
    d.target = dragTarget(d.kind, d.origin, start.min, dx, dy, cells.value)
    d.moved = true
    handlers.moving(d, e.clientX, e.clientY)
  }

  function release(e: PointerEvent): void {
    const d = drag.value
    stopListening()
    drag.value = null
    if (d) handlers.released(d, e.clientX, e.clientY)
  }

  // A drag the browser took away changes nothing.
  function cancel(e: PointerEvent): void {
    if (drag.value) drag.value.target = drag.value.origin
    release(e)
  }

  function stopListening(): void {
    window.removeEventListener('pointermove', followPointer)
    window.removeEventListener('pointerup', release)
    window.removeEventListener('pointercancel', cancel)
  }

  function begin(e: PointerEvent, button: LayoutButton, kind: DragKind): void {
    if (e.button !== 0) return
    const origin = { x: button.x, y: button.y, w: button.w, h: button.h }
    const scale = source.canvas.value ? viewportPerCssPixel(source.canvas.value) : 1
    start = { x: e.clientX, y: e.clientY, scale, min: resizeMinimum(minSizeOf(button.buttonKind), origin) }
    drag.value = { id: button.id, kind, origin, target: origin, moved: false, right: NO_GROWTH, bottom: NO_GROWTH }
    window.addEventListener('pointermove', followPointer)
    window.addEventListener('pointerup', release)
    window.addEventListener('pointercancel', cancel)
  }

  onBeforeUnmount(stopListening)
  return { drag, shownRows, shownCols, cells, begin }
}
