import { defineStore } from 'pinia'
import { computed, ref } from 'vue'

export type ToastKind = 'info' | 'error'

export interface Toast {
  kind: ToastKind
  message: string
  at: number
}

export interface ShownToast extends Toast {
  id: number
}

// Toasts stay until closed; past this many the oldest goes, so that the
// stack never takes more than a strip of the window.
export const MAX_TOASTS = 3

export function makeToast(kind: ToastKind, message: string): Toast {
  return { kind, message, at: Date.now() }
}

// The toasts on screen, oldest first; any part of the dashboard shows one.
export const useToastStore = defineStore('toast', () => {
  const toasts = ref<ShownToast[]>([])
  let nextId = 1

  const latest = computed<ShownToast | null>(() => toasts.value.at(-1) ?? null)

  // The same text again moves to the end rather than stacking twice.
  function show(kind: ToastKind, message: string): void {
    const others = toasts.value.filter((t) => t.kind !== kind || t.message !== message)
    toasts.value = [...others, { id: nextId++, ...makeToast(kind, message) }].slice(-MAX_TOASTS)
  }

  function close(id: number): void {
    toasts.value = toasts.value.filter((t) => t.id !== id)
  }

  function clear(): void {
    toasts.value = []
  }

  return { toasts, latest, show, close, clear }
})
