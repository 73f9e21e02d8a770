import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import type { Plugin } from 'vite'
import { BRAND_ICON_NAMES } from '../src/icons/brandIds'

const VIRTUAL_ID = 'virtual:brand-icons'
const RESOLVED_ID = '\0' + VIRTUAL_ID

interface IconSet {
  prefix: string
  icons: Record<string, unknown>
  aliases?: Record<string, { parent: string }>
  width?: number
  height?: number
}

// Picks the named icons (and the parents of named aliases) out of a whole set.
export function subsetIconSet(set: IconSet, names: readonly string[]): IconSet {
  const icons: Record<string, unknown> = {}
  const aliases: Record<string, { parent: string }> = {}
  const missing: string[] = []
  for (const name of names) {
    const alias = set.aliases?.[name]
    const own = alias ? alias.parent : name
    if (!(own in set.icons)) {
      missing.push(name)
      continue
    }
    icons[own] = set.icons[own]
    if (alias) aliases[name] = alias
  }
  if (missing.length > 0) throw new Error(`brand icons missing from ${set.prefix}: ${missing.join(', ')}`)
  const out: IconSet = { prefix: set.prefix, icons, width: set.width, height: set.height }
  if (Object.keys(aliases).length > 0) out.aliases = aliases
  return out
}

// Serves `virtual:brand-icons`: the brand subset of simple-icons as one JSON module.
export function brandIconsPlugin(): Plugin {
  return {
    name: 'velmora-brand-icons',
    resolveId(id) {
      return id === VIRTUAL_ID ? RESOLVED_ID : null
    },
    load(id) {
      if (id !== RESOLVED_ID) return null
      const require = createRequire(import.meta.url)
      const file = require.resolve('@iconify-json/simple-icons/icons.json')
      const set = JSON.parse(readFileSync(file, 'utf8')) as IconSet
      return `export default ${JSON.stringify(subsetIconSet(set, BRAND_ICON_NAMES))}`
    },
  }
}
