import { describe, expect, test, vi } from 'vitest'
import { encode } from 'uqr'
import { buildPairingUri, pairingUriOrEmpty, qrSvgFromModules, renderQrSvg } from '../../src/pairing/pairing'

describe('pairing URI', () => {
  test.each([
    ['10.0.0.5', 9000, 'velmora://connect?v=1&host=10.0.0.5&wsPort=9000'],
    ['192.168.1.20', 8089, 'velmora://connect?v=1&host=192.168.1.20&wsPort=8089'],
    ['fe80::1', 8089, 'velmora://connect?v=1&host=fe80%3A%3A1&wsPort=8089'],
    ['a b&c', 8089, 'velmora://connect?v=1&host=a%20b%26c&wsPort=8089'],
  ])('%s on %i', (address, port, uri) => {
    expect(buildPairingUri(address, port)).toBe(uri)
  })

  const ready = { address: '10.0.0.5', runningPort: 9000, pendingChanges: false, bindError: null }
  test.each([
    ['everything in place', {}, 'velmora://connect?v=1&host=10.0.0.5&wsPort=9000'],
    ['no address', { address: '—' }, ''],
    ['no running port', { runningPort: null }, ''],
    ['network changes pending', { pendingChanges: true }, ''],
    ['a bind error', { bindError: { port: 9000, error: 'in use' } }, ''],
  ])('%s', (_name, change, expected) => {
    expect(pairingUriOrEmpty({ ...ready, ...change })).toBe(expected)
  })
})

describe('QR drawing', () => {
  test('a box with a quiet zone of four modules and one square per dark module', () => {
    const svg = qrSvgFromModules([
      [true, false],
      [false, true],
    ])
    expect(svg).toContain('viewBox="0 0 10 10"')
    expect(svg).toContain('role="img"')
    expect(svg).toContain('aria-label="QR code"')
    expect(svg).toContain('<rect width="10" height="10" fill="#fff"/>')
    expect(svg).toContain('<path d="M4 4h1v1h-1zM5 5h1v1h-1z" fill="#020617"/>')
  })

  test('the pairing URI takes the smallest symbol at level M', () => {
    const uri = 'velmora://connect?v=1&host=192.168.1.20&wsPort=8089'
    const svg = renderQrSvg(uri)
    // 51 bytes at level M need version 4: 33 modules, 41 with the quiet zone.
    expect(encode(Array.from(new TextEncoder().encode(uri)), { ecc: 'M', border: 0 }).version).toBe(4)
    expect(svg).toContain('viewBox="0 0 41 41"')
  })

  test('an empty payload gives no drawing and says why', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => undefined)
    expect(renderQrSvg('')).toBe('')
    expect(error).toHaveBeenCalledWith('Failed to create QR SVG: QR payload is empty')
    error.mockRestore()
  })
})
