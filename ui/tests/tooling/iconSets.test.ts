import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { describe, expect, it } from 'vitest'
import { chunkIconSet, CHUNK_BYTES, namedIconIds, namesOfSet, subsetIconSet, type IconSet } from '../../tooling/iconSets'
import { BRAND_ICON_NAMES } from '../../src/icons/brandIds'
import { chunkOf, mergeChunks, missingParents } from '../../src/icons/chunkIndex'

const wholeSet = (prefix: string): IconSet =>
  JSON.parse(readFileSync(createRequire(import.meta.url).resolve(`@iconify-json/${prefix}/icons.json`), 'utf8'))

describe('brand icon subset', () => {
  it('carries every brand logo the picker names, and nothing else', () => {
    const subset = subsetIconSet(wholeSet('simple-icons'), BRAND_ICON_NAMES)
    expect(BRAND_ICON_NAMES).toHaveLength(79)
    expect(Object.keys(subset.icons).sort()).toEqual([...BRAND_ICON_NAMES].sort())
  })

  it('fails the build for a logo the set lacks', () => {
    expect(() => subsetIconSet({ prefix: 'x', icons: { a: {} } }, ['a', 'b'])).toThrow('icons missing from x: b')
  })
})

describe('a set cut into chunks', () => {
  // The page finds a name's chunk with chunkOf over the cut's first names:
  // every name of the real sets must be in the chunk it finds, and an alias
  // must resolve once the chunks of its parent are there too.
  it.each(['mdi', 'lucide', 'material-symbols'])('%s: every name is found in its chunk', (prefix) => {
    const set = wholeSet(prefix)
    const { firsts, chunks } = chunkIconSet(set)
    expect(chunks.length).toBe(firsts.length)
    for (const name of namesOfSet(set)) {
      const chunk = chunks[chunkOf(firsts, name)]
      if (set.aliases?.[name]) {
        expect(chunk.aliases?.[name], name).toEqual(set.aliases[name])
        const parts = [chunk, chunks[chunkOf(firsts, set.aliases[name].parent)]]
        expect(missingParents(parts as never, [name])).toEqual([])
      } else {
        expect(chunk.icons[name], name).toEqual(set.icons[name])
      }
    }
    const sizes = chunks.map((c) => JSON.stringify(c).length)
    expect(Math.max(...sizes)).toBeLessThan(CHUNK_BYTES * 1.2)
    expect(chunks.reduce((n, c) => n + Object.keys(c.icons).length, 0)).toBe(Object.keys(set.icons).length)
  })

  it('keeps the set\'s default size in every chunk', () => {
    const set = { prefix: 'p', width: 16, height: 20, icons: { a: { body: 'x'.repeat(40) }, b: { body: 'y' }, c: { body: 'z' } } }
    const { firsts, chunks } = chunkIconSet(set, 50)
    expect(firsts).toEqual(['a', 'b'])
    expect(chunks.map((c) => [c.width, c.height])).toEqual([[16, 20], [16, 20]])
    expect(mergeChunks('p', chunks as never)).toEqual({ prefix: 'p', width: 16, height: 20, icons: set.icons, aliases: {} })
  })

  it('leaves out of a merge the aliases whose parent it lacks', () => {
    const part = { prefix: 'p', icons: { a: { body: '' } }, aliases: { b: { parent: 'a' }, c: { parent: 'b' }, d: { parent: 'x' } } }
    expect(mergeChunks('p', [part]).aliases).toEqual({ b: { parent: 'a' }, c: { parent: 'b' } })
  })
})

describe('chunkOf', () => {
  it.each([
    ['before the first chunk', 'a', -1],
    ['the first name of a chunk', 'cat', 1],
    ['between two first names', 'cow', 1],
    ['after the last first name', 'zebra', 2],
    ['a longer name sorting after its start', 'dog-2', 2],
  ])('%s', (_, name, chunk) => {
    expect(chunkOf(['b', 'cat', 'dog'], name)).toBe(chunk)
  })
})

describe('icons named in the dashboard\'s code', () => {
  it('finds quoted ids of the given sets, each once', () => {
    const sources = [
      `<Icon icon="lucide:check" /> <Icon :icon="on ? 'mdi:play' : 'mdi:pause'" />`,
      "const a = 'lucide:check'; const b = `mdi:play`",
      "// mentions lucide:x without quotes, 'other:thing', 'lucide:${name}'",
    ]
    expect(Object.fromEntries(namedIconIds(sources, ['mdi', 'lucide']))).toEqual({
      lucide: ['check'],
      mdi: ['pause', 'play'],
    })
  })
})
