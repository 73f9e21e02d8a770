import { readFileSync } from 'node:fs'
import { createRequire } from 'node:module'
import { describe, expect, it } from 'vitest'
import { subsetIconSet } from '../../tooling/brandIcons'
import { BRAND_ICON_NAMES } from '../../src/icons/brandIds'

describe('brand icon subset', () => {
  it('carries every brand logo the picker names, and nothing else', () => {
    const file = createRequire(import.meta.url).resolve('@iconify-json/simple-icons/icons.json')
    const set = JSON.parse(readFileSync(file, 'utf8'))
    const subset = subsetIconSet(set, BRAND_ICON_NAMES)
    expect(BRAND_ICON_NAMES).toHaveLength(79)
    expect(Object.keys(subset.icons).sort()).toEqual([...BRAND_ICON_NAMES].sort())
  })

  it('fails the build for a logo the set lacks', () => {
    expect(() => subsetIconSet({ prefix: 'x', icons: { a: {} } }, ['a', 'b'])).toThrow('brand icons missing from x: b')
  })
})
