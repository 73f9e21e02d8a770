import { onBeforeUnmount, ref } from 'vue'

// A value shown for a moment (a "Copied!" hint) and then cleared.
export function useFlash<T>(durationMs: number) {
  const value = ref<T | null>(null)
  let timer: ReturnType<typeof setTimeout> | null = null

  function stop(): void {
    if (timer !== null) clearTimeout(timer)
    timer = null
  }

  function show(next: T): void {
    stop()
    value.value = next
    timer = setTimeout(() => {
      value.value = null
      timer = null
    }, durationMs)
  }

  onBeforeUnmount(stop)
  return { value, show }
}
