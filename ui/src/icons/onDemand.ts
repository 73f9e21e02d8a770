import { iconLoaded, setCustomIconsLoader, type IconifyJSON } from '@iconify/vue'
import { chunksFor, mergeChunks, missingParents } from './chunkIndex'

// A set whose icons are loaded when a screen first draws one of them.
export interface OnDemandSet {
  firsts: readonly string[]
  chunks: readonly (() => Promise<{ default: IconifyJSON }>)[]
  names: () => Promise<{ default: string[] }>
}

interface Registered extends OnDemandSet {
  // Names the set has answered for, found or not.
  settled: Set<string>
}

const sets = new Map<string, Registered>()

async function loadChunks(set: Registered, names: readonly string[]): Promise<IconifyJSON[]> {
  return Promise.all(chunksFor(set.firsts, names).map(async (i) => (await set.chunks[i]()).default))
}

// The chunks that hold `names`, and those holding the parents of aliases
// among them; names the set lacks come back missing.
function chunkLoader(set: Registered) {
  return async (names: string[], prefix: string): Promise<IconifyJSON | null> => {
    try {
      const parts = await loadChunks(set, names)
      const parents = missingParents(parts, names)
      if (parents.length > 0) parts.push(...(await loadChunks(set, parents)))
      for (const name of names) set.settled.add(name)
      return mergeChunks(prefix, parts)
    } catch (error) {
      console.error(`Failed to load icons of ${prefix}:`, error)
      return null
    }
  }
}

export function loadSetsOnDemand(onDemand: Record<string, OnDemandSet>): void {
  for (const [prefix, set] of Object.entries(onDemand)) {
    const registered = { ...set, settled: new Set<string>() }
    sets.set(prefix, registered)
    setCustomIconsLoader(chunkLoader(registered), prefix)
  }
}

// Whether the icon's set loads on demand and has not answered for it yet
// (so a lookup can wait for it).
export function awaitsLoading(id: string): boolean {
  const colon = id.indexOf(':')
  const set = sets.get(id.slice(0, colon))
  return !!set && !set.settled.has(id.slice(colon + 1)) && !iconLoaded(id)
}

// Every name of a set that loads on demand ("prefix:name"), or none.
export async function iconNamesOf(prefix: string): Promise<string[]> {
  const set = sets.get(prefix)
  if (!set) return []
  const names = (await set.names()).default
  return names.map((name) => `${prefix}:${name}`)
}
