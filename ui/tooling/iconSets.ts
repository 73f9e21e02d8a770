import { readdirSync, readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { extname, join } from 'node:path'
import type { Plugin } from 'vite'
import { BRAND_ICON_NAMES, BRAND_PREFIX } from '../src/icons/brandIds'

// The icon sets reach the page in pieces, so that a screen loads only the
// icons it draws: the icons the dashboard's own code names go into the
// entry script, every set is cut into chunks of neighbouring names loaded on
// demand, and the list of a set's names (for the picker's search) is a chunk
// of its own. `virtual:icon-sets` holds the named icons and, per set, the
// first name of each chunk with the chunk's import.

export interface IconSet {
  prefix: string
  icons: Record<string, unknown>
  aliases?: Record<string, { parent: string }>
  width?: number
  height?: number
}

// About this many bytes of icon data per chunk: a few dozen chunks for a
// large set, a handful of kilobytes each once compressed.
export const CHUNK_BYTES = 32 * 1024

const INDEX_ID = 'virtual:icon-sets'
const RESOLVED_PREFIX = '\0icon-sets/'
const SOURCE_SETS: readonly { prefix: string; only?: readonly string[] }[] = [
  { prefix: 'mdi' },
  { prefix: 'lucide' },
  { prefix: 'material-symbols' },
  // Only the logos the picker offers: the whole set is megabytes no screen uses.
  { prefix: BRAND_PREFIX, only: BRAND_ICON_NAMES },
]

function header(set: IconSet, icons: Record<string, unknown>, aliases: Record<string, { parent: string }>): IconSet {
  const out: IconSet = { prefix: set.prefix, icons, width: set.width, height: set.height }
  if (Object.keys(aliases).length > 0) out.aliases = aliases
  return out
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
  if (missing.length > 0) throw new Error(`icons missing from ${set.prefix}: ${missing.join(', ')}`)
  return header(set, icons, aliases)
}

// Every name of a set, icons and aliases, in the order the set lists them.
export function namesOfSet(set: IconSet): string[] {
  return [...Object.keys(set.icons), ...Object.keys(set.aliases ?? {})]
}

// Cuts a set into chunks of names in code-unit order, each about `maxBytes`
// of data; `firsts[i]` is the first name of chunk i. An alias stays with
// its own name; its parent may lie in another chunk.
export function chunkIconSet(set: IconSet, maxBytes = CHUNK_BYTES): { firsts: string[]; chunks: IconSet[] } {
  const firsts: string[] = []
  const chunks: IconSet[] = []
  let icons: Record<string, unknown> = {}
  let aliases: Record<string, { parent: string }> = {}
  let bytes = 0
  for (const name of namesOfSet(set).sort()) {
    const alias = set.aliases?.[name]
    const size = name.length + JSON.stringify(alias ?? set.icons[name]).length
    if (bytes > 0 && bytes + size > maxBytes) {
      chunks.push(header(set, icons, aliases))
      icons = {}
      aliases = {}
      bytes = 0
    }
    if (bytes === 0) firsts.push(name)
    if (alias) aliases[name] = alias
    else icons[name] = set.icons[name]
    bytes += size
  }
  if (bytes > 0) chunks.push(header(set, icons, aliases))
  return { firsts, chunks }
}

// The icon ids ("prefix:name") of the given sets written out in the sources.
export function namedIconIds(sources: readonly string[], prefixes: readonly string[]): Map<string, string[]> {
  const pattern = new RegExp(`['"\`](${prefixes.join('|')}):([a-z0-9-]+)['"\`]`, 'g')
  const named = new Map<string, Set<string>>()
  for (const text of sources) {
    for (const [, prefix, name] of text.matchAll(pattern)) {
      if (!named.has(prefix)) named.set(prefix, new Set())
      named.get(prefix)!.add(name)
    }
  }
  return new Map([...named].map(([prefix, names]) => [prefix, [...names].sort()]))
}

function dashboardSources(dir: string): string[] {
  return readdirSync(dir, { withFileTypes: true, recursive: true })
    .filter((e) => e.isFile() && ['.ts', '.vue'].includes(extname(e.name)))
    .map((e) => readFileSync(join(e.parentPath, e.name), 'utf8'))
}

function readSets(): IconSet[] {
  const require = createRequire(import.meta.url)
  return SOURCE_SETS.map(({ prefix, only }) => {
    const file = require.resolve(`@iconify-json/${prefix}/icons.json`)
    const whole = JSON.parse(readFileSync(file, 'utf8')) as IconSet
    return only ? subsetIconSet(whole, only) : whole
  })
}

// A module whose default export is `value`, parsed from JSON text (cheaper
// to load than the same object as code).
const jsonModule = (value: unknown) => `export default JSON.parse(${JSON.stringify(JSON.stringify(value))})`

function indexModule(sourceDir: string, sets: IconSet[], chunked: Map<string, { firsts: string[] }>): string {
  const named = namedIconIds(dashboardSources(sourceDir), sets.map((s) => s.prefix))
  const namedSets = sets.filter((s) => named.has(s.prefix)).map((s) => subsetIconSet(s, named.get(s.prefix)!))
  const entries = sets.map((set) => {
    const { firsts } = chunked.get(set.prefix)!
    const id = (part: string | number) => JSON.stringify(`${RESOLVED_PREFIX}${set.prefix}-${part}`)
    const loads = firsts.map((_, i) => `() => import(${id(i)})`).join(',\n    ')
    return `  ${JSON.stringify(set.prefix)}: {\n    firsts: ${JSON.stringify(firsts)},\n` +
      `    chunks: [\n    ${loads}],\n    names: () => import(${id('names')}),\n  }`
  })
  return `export const named = ${JSON.stringify(namedSets)}\nexport const onDemand = {\n${entries.join(',\n')}\n}\n`
}

// Serves `virtual:icon-sets` and the chunks it imports (named "<prefix>-<n>"
// and "<prefix>-names" in the build).
export function iconSetsPlugin(): Plugin {
  let cache: { sets: IconSet[]; chunked: Map<string, { firsts: string[]; chunks: IconSet[] }> } | null = null
  const load = () => {
    if (!cache) {
      const sets = readSets()
      cache = { sets, chunked: new Map(sets.map((s) => [s.prefix, chunkIconSet(s)])) }
    }
    return cache
  }
  let sourceDir = ''
  return {
    name: 'velmora-icon-sets',
    configResolved(config) {
      sourceDir = join(config.root, 'src')
    },
    resolveId(id) {
      if (id === INDEX_ID) return `${RESOLVED_PREFIX}index`
      return id.startsWith(RESOLVED_PREFIX) ? id : null
    },
    load(id) {
      if (!id.startsWith(RESOLVED_PREFIX)) return null
      const { sets, chunked } = load()
      const part = id.slice(RESOLVED_PREFIX.length)
      if (part === 'index') return indexModule(sourceDir, sets, chunked)
      const match = /^(.+)-(\d+|names)$/.exec(part)
      const set = match ? sets.find((s) => s.prefix === match[1]) : undefined
      if (!match || !set) return null
      if (match[2] === 'names') return jsonModule(namesOfSet(set))
      return jsonModule(chunked.get(set.prefix)!.chunks[Number(match[2])])
    },
  }
}
