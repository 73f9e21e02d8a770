// One connected pad as the client list reports it.
export interface ConnectedDevice {
  conn: string
  name?: string | null
  ip?: string
  platform?: string | null
  connectedAt?: number
  standby?: boolean
}

export function isPhonePlatform(platform: unknown): boolean {
  return platform === 'ios' || platform === 'android'
}

// Local hours and minutes, two digits each.
export function localTimeOfDay(millis: number): string {
  const d = new Date(millis)
  const two = (n: number) => String(n).padStart(2, '0')
  return `${two(d.getHours())}:${two(d.getMinutes())}`
}

export function deviceList(value: unknown): ConnectedDevice[] {
  return Array.isArray(value)
    ? value.filter((d): d is ConnectedDevice => typeof d === 'object' && d !== null && typeof d.conn === 'string')
    : []
}
