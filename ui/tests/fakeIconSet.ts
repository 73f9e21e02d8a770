import type { IconifyJSON } from '@iconify/vue'
import type { OnDemandSet } from '../src/icons/onDemand'

// A set loaded on demand in three chunks ("a…", "m…", "t…"), each import
// noted (or failing); "tri" is an alias of "mid", whose chunk comes second.
// Each test takes a prefix of its own: the renderer's icon storage is global.
export function fakeIconSet(prefix: string, { failing = false } = {}): { set: OnDemandSet; imported: number[] } {
  const imported: number[] = []
  const chunk = (i: number, part: Partial<IconifyJSON>) => async () => {
    imported.push(i)
    if (failing) throw new Error('chunk gone')
    return { default: { prefix, width: 24, height: 24, icons: {}, ...part } as IconifyJSON }
  }
  const set = {
    firsts: ['a', 'm', 't'],
    chunks: [
      chunk(0, { icons: { alpha: { body: '<path d="A"/>' } } }),
      chunk(1, { icons: { mid: { body: '<path d="M"/>' } } }),
      chunk(2, { icons: { top: { body: '<path d="T"/>' } }, aliases: { tri: { parent: 'mid' } } }),
    ],
    names: async () => ({ default: ['alpha', 'mid', 'top', 'tri'] }),
  }
  return { set, imported }
}
