import type { IconifyJSON } from '@iconify/vue'

// The chunk of a set that holds `name`: the last whose first name is not
// after it (names are cut into chunks in code-unit order), or -1.
export function chunkOf(firsts: readonly string[], name: string): number {
  let low = 0
  let high = firsts.length - 1
  let found = -1
  while (low <= high) {
    const mid = (low + high) >> 1
    if (firsts[mid] <= name) {
      found = mid
      low = mid + 1
    } else {
      high = mid - 1
    }
  }
  return found
}

// The chunks to load for `names`, each once, in order.
export function chunksFor(firsts: readonly string[], names: readonly string[]): number[] {
  const wanted = new Set(names.map((name) => chunkOf(firsts, name)).filter((i) => i >= 0))
  return [...wanted].sort((a, b) => a - b)
}

// Parents of the aliases among `names` that none of the parts holds.
export function missingParents(parts: readonly IconifyJSON[], names: readonly string[]): string[] {
  const held = new Set(parts.flatMap((p) => Object.keys(p.icons)))
  const aliasOf = (name: string) => parts.find((p) => p.aliases?.[name])?.aliases?.[name]
  const parents = names.map((name) => aliasOf(name)?.parent).filter((parent): parent is string => !!parent)
  return [...new Set(parents.filter((parent) => !held.has(parent)))]
}

// Chunks of one set as one collection (they share the set's default size).
// Aliases whose parent the chunks lack are left out: the renderer refuses a
// whole collection for one of them, and they load with their parent when
// asked for.
export function mergeChunks(prefix: string, parts: readonly IconifyJSON[]): IconifyJSON {
  const merged: IconifyJSON = { prefix, icons: {}, aliases: {} }
  const aliases: NonNullable<IconifyJSON['aliases']> = {}
  for (const part of parts) {
    Object.assign(merged.icons, part.icons)
    Object.assign(aliases, part.aliases ?? {})
    merged.width ??= part.width
    merged.height ??= part.height
  }
  const resolves = (name: string, depth = 0): boolean =>
    name in merged.icons || (depth < 8 && name in aliases && resolves(aliases[name].parent, depth + 1))
  for (const [name, alias] of Object.entries(aliases)) if (resolves(alias.parent)) merged.aliases![name] = alias
  return merged
}
