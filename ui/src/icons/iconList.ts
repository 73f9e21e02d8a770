import type { IconTab } from './curated'

// The icons an icon-picker tab lists: its curated list while the search is
// empty; while searching, every icon of the whole set whose id holds the
// text (ignoring case), at most 200, or the curated list filtered the same
// way while the set's names have not been loaded.

export const SEARCH_LIMIT = 200

export function iconsOfTab(tab: IconTab, query: string, wholeSet: readonly string[]): string[] {
  const text = query.trim().toLowerCase()
  const curated = tab.curated.map((name) => `${tab.prefix}:${name}`)
  if (text === '') return curated
  const matches = (id: string) => id.toLowerCase().includes(text)
  if (tab.searchesWholeSet && wholeSet.length > 0) return wholeSet.filter(matches).slice(0, SEARCH_LIMIT)
  return curated.filter(matches).slice(0, SEARCH_LIMIT)
}

// The picker draws the first 120 and 60 more whenever the end comes into view.
export const FIRST_PAGE = 120
export const NEXT_PAGE = 60
