import { hasBridge } from '../native/bridge'
import { webviewService, windowService, type LogicalSize } from '../native/services'
import { ref } from 'vue'
import { readText, writeText, STORAGE_KEYS } from '../util/storage'

// The dashboard's text size: the web view's zoom, with the window's minimum
// size scaled alike so that nothing is cut off. A browser tab cannot have its
// zoom set from the page, so there the page zooms its own root instead.

export const UI_SCALES = [1, 1.1, 1.25, 1.4, 1.6] as const

const BASE_MIN_SIZE: LogicalSize = { width: 1172, height: 626 }
const MONITOR_SHARE = 0.9

export function storedUiScale(): number {
  const value = Number(readText(STORAGE_KEYS.uiScale))
  return (UI_SCALES as readonly number[]).includes(value) ? value : 1
}

const round1 = (v: number) => Math.round(v * 10) / 10

// The scaled minimum, each side capped at 90 % of the monitor when it is known.
export function minimumWindowSize(factor: number, monitor: LogicalSize | null): LogicalSize {
  let width = round1(BASE_MIN_SIZE.width * factor)
  let height = round1(BASE_MIN_SIZE.height * factor)
  if (monitor) {
    width = Math.min(width, round1(monitor.width * MONITOR_SHARE))
    height = Math.min(height, round1(monitor.height * MONITOR_SHARE))
  }
  return { width, height }
}

async function applyMinimumSize(factor: number): Promise<void> {
  const monitor = await windowService.currentMonitor().catch(() => null)
  const min = minimumWindowSize(factor, monitor)
  await windowService.setMinSize(min)
  const inner = await windowService.innerSize()
  if (inner.width < min.width || inner.height < min.height) {
    await windowService.setSize({ width: Math.max(inner.width, min.width), height: Math.max(inner.height, min.height) })
  }
}

// The window shell shows the page on its own scheme and zooms its web view;
// any other page (a browser tab, a preview) is zoomed here.
const WINDOW_SHELL_PROTOCOL = 'velmora:'

export function pageZoomsItself(): boolean {
  return typeof location === 'undefined' || location.protocol !== WINDOW_SHELL_PROTOCOL
}

function applyPageZoom(factor: number): void {
  if (typeof document === 'undefined') return
  document.documentElement.style.zoom = factor === 1 ? '' : String(factor)
}

export async function applyUiScale(factor: number): Promise<void> {
  if (pageZoomsItself()) applyPageZoom(factor)
  if (!hasBridge()) return
  await webviewService.setZoom(factor).catch((error) => console.error('Failed to apply UI scale:', error))
  await applyMinimumSize(factor).catch((error) => console.error('Failed to apply minimum window size:', error))
}

// The size in force, for the settings' buttons.
export const currentUiScale = ref(storedUiScale())

export async function chooseUiScale(factor: number): Promise<void> {
  currentUiScale.value = factor
  writeText(STORAGE_KEYS.uiScale, String(factor))
  await applyUiScale(factor)
}
