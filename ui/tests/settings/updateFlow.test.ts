import { describe, expect, test } from 'vitest'
import { fallbackReasonOf, isNewer, manifestVersion, progressPercent } from '../../src/update/updateFlow'

describe('version order', () => {
  test.each([
    ['1.10', '1.9', true],
    ['1.9', '1.10', false],
    ['26.11.2622', '26.11.2622.0', false],
    ['26.11.2622.0', '26.11.2622', false],
    ['26.11.2623', '26.11.2622', true],
    ['26.12', '26.11.2622', true],
    ['26.x.9', '26.0.1', true],
    ['2', '10', false],
  ])('%s newer than %s: %s', (a, b, newer) => {
    expect(isNewer(a, b)).toBe(newer)
  })
})

test.each([
  [0, 0, 0],
  [50, 0, 0],
  [1, 3, 33],
  [2, 3, 67],
  [500, 100, 100],
])('progress of %i over %i is %i %%', (done, total, pct) => {
  expect(progressPercent(done, total)).toBe(pct)
})

test.each([
  [new Error('bad\n\tsignature   here'), 'bad signature here'],
  ['x'.repeat(200), 'x'.repeat(160)],
  [{ message: 'from a shell' }, 'from a shell'],
])('fallback reason %#', (error, reason) => {
  expect(fallbackReasonOf(error)).toBe(reason)
})

test.each([
  [{ version: 'v26.11.2623' }, '26.11.2623'],
  [{ version: '26.11.2622' }, '26.11.2622'],
  [{ version: 'v' }, ''],
  [{ version: 5 }, ''],
  [null, ''],
])('manifest version %#', (manifest, version) => {
  expect(manifestVersion(manifest)).toBe(version)
})
