import type { EditEnv } from './editEnv'
import { freshId, idsInLayout } from './ids'
import type { Layout, LayoutPage } from './types'

// The pages of the active board, edited in the mirror.

export const PAGE_NAME_MAX = 24

export function pageAt(layout: Layout, index: number): LayoutPage {
  return layout.pages[index] ?? layout.pages[0]
}

export function pageIndexOf(layout: Layout, index: number): number {
  return layout.pages[index] ? index : 0
}

// Appends an empty page and answers its index.
export function appendPage(layout: Layout, env: EditEnv): number {
  const id = freshId('page_', env.now, idsInLayout(layout))
  layout.pages.push({ id, name: env.texts.pageName(layout.pages.length + 1), buttons: [] })
  return layout.pages.length - 1
}

// The last page stays.
export function removePage(layout: Layout, index: number): boolean {
  if (layout.pages.length <= 1 || !layout.pages[index]) return false
  layout.pages.splice(index, 1)
  return true
}

// An empty name gives the page its default name back.
export function renamePage(layout: Layout, index: number, text: string, env: EditEnv): boolean {
  const page = layout.pages[index]
  if (!page) return false
  const name = text.trim().slice(0, PAGE_NAME_MAX) || env.texts.pageName(index + 1)
  if (name === page.name) return false
  page.name = name
  return true
}
