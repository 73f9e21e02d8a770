import { describe, expect, it, vi } from 'vitest'
import { getIcon } from '@iconify/vue'
import { awaitsLoading, iconNamesOf, loadSetsOnDemand } from '../../src/icons/onDemand'
import { loadIconShapes, unloadedIconIds } from '../../src/icons/lookup'
import { fakeIconSet as fakeSet } from '../fakeIconSet'

describe('icon sets loaded on demand', () => {
  it('loads only the chunks that hold the wanted icons, and an alias\'s parent with it', async () => {
    const { set, imported } = fakeSet('t1')
    loadSetsOnDemand({ t1: set })
    expect(awaitsLoading('t1:alpha')).toBe(true)
    expect(awaitsLoading('other:alpha')).toBe(false)
    expect(unloadedIconIds(['t1:alpha', 'other:alpha'])).toEqual(['t1:alpha'])

    await loadIconShapes(['t1:alpha'])
    expect(imported).toEqual([0])
    expect(getIcon('t1:alpha')?.body).toBe('<path d="A"/>')

    // The chunk of "top" also holds the alias "tri", whose parent is elsewhere.
    await loadIconShapes(['t1:top'])
    expect(imported).toEqual([0, 2])
    expect(getIcon('t1:top')?.body).toBe('<path d="T"/>')
    expect(unloadedIconIds(['t1:tri'])).toEqual(['t1:tri'])

    await loadIconShapes(['t1:tri'])
    expect([...new Set(imported)].sort()).toEqual([0, 1, 2])
    expect(getIcon('t1:tri')?.body).toBe('<path d="M"/>')
    expect(unloadedIconIds(['t1:alpha', 't1:tri', 't1:top'])).toEqual([])
  })

  it('answers a name the set lacks, or a chunk that fails to load, as missing; a failed chunk is tried again', async () => {
    const { set } = fakeSet('t2')
    const broken = fakeSet('t3', { failing: true })
    loadSetsOnDemand({ t2: set, t3: broken.set })
    const errors = vi.spyOn(console, 'error').mockImplementation(() => undefined)
    await loadIconShapes(['t2:absent', 't3:alpha'])
    expect(getIcon('t2:absent')).toBeNull()
    expect(getIcon('t3:alpha')).toBeNull()
    expect(unloadedIconIds(['t2:absent', 't3:alpha'])).toEqual(['t3:alpha'])
    expect(errors).toHaveBeenCalledWith('Failed to load icons of t3:', expect.any(Error))
    errors.mockRestore()
  })

  it('lists a set\'s names as ids, and none for a set it does not load', async () => {
    loadSetsOnDemand({ t4: fakeSet('t4').set })
    expect(await iconNamesOf('t4')).toEqual(['t4:alpha', 't4:mid', 't4:top', 't4:tri'])
    expect(await iconNamesOf('unknown')).toEqual([])
  })
})
