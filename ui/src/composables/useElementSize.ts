import { onBeforeUnmount, onMounted, ref, type Ref } from 'vue'

// The size of an element in pixels, kept up to date while it is mounted.
export function useElementSize(element: Ref<HTMLElement | null>) {
  const width = ref(0)
  const height = ref(0)
  let observer: ResizeObserver | null = null

  function measure(): void {
    const box = element.value?.getBoundingClientRect()
    width.value = box?.width ?? 0
    height.value = box?.height ?? 0
  }

  onMounted(() => {
    measure()
    if (typeof ResizeObserver === 'function' && element.value) {
      observer = new ResizeObserver(measure)
      observer.observe(element.value)
    }
  })
  onBeforeUnmount(() => observer?.disconnect())
  return { width, height }
}
