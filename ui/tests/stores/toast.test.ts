import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it } from 'vitest'
import { MAX_TOASTS, useToastStore } from '../../src/stores/toast'

beforeEach(() => setActivePinia(createPinia()))

const texts = () => useToastStore().toasts.map((t) => `${t.kind}:${t.message}`)

describe('toast store', () => {
  it('stacks toasts oldest first, closes one by its id and keeps the others', () => {
    const toasts = useToastStore()
    toasts.show('info', 'Layout exported')
    toasts.show('error', 'Could not save')
    expect(texts()).toEqual(['info:Layout exported', 'error:Could not save'])
    toasts.close(toasts.toasts[0].id)
    expect(texts()).toEqual(['error:Could not save'])
    expect(toasts.latest?.message).toBe('Could not save')
  })

  it('moves a repeated toast to the end and drops the oldest past the limit', () => {
    const toasts = useToastStore()
    for (const n of [1, 2, 1]) toasts.show('info', `t${n}`)
    expect(texts()).toEqual(['info:t2', 'info:t1'])
    for (let n = 3; n < 3 + MAX_TOASTS; n++) toasts.show('info', `t${n}`)
    expect(toasts.toasts).toHaveLength(MAX_TOASTS)
    expect(texts().at(0)).toBe('info:t3')
  })
})
