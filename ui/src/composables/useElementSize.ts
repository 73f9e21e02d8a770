import { onBeforeUnmount, onMounted, ref, type Ref } from 'vue'

// The layout size of an element in CSS pixels (the page's own zoom left
// out), kept up to date while it is mounted.
export function useElementSize(element: Ref<HTMLElement | null>) {
  const width = ref(0)
  const height = ref(0)
  let observer: ResizeObserver | null = null

  function measure(): void {
    width.value = element.value?.offsetWidth ?? 0
    height.value = element.value?.offsetHeight ?? 0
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
