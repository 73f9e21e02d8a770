import { computed } from 'vue'
import { t } from '../../i18n'
import { useLayoutStore } from '../../stores/layout'

// The boards and the active board's pages that board and page actions name.
export function useTargets() {
  const layout = useLayoutStore()
  const boards = computed(() => layout.boards.map((b) => ({ id: b.id, name: b.name })))
  const pages = computed(() =>
    layout.layout.pages.map((p, i) => ({ id: p.id, name: p.name || t('editor.pageFallback', { n: i + 1 }) })),
  )
  return { boards, pages }
}
