// Web addresses that a link button may open: http or https, with a host and
// without a user name or password. Stored in the parser's normalised form.

export type LinkCheck =
  | { ok: true; url: string; host: string }
  | { ok: false; reason: 'empty' | 'scheme' | 'missingHostname' | 'hasCredentials' | 'invalid' }

export function checkLinkUrl(value: unknown): LinkCheck {
  if (typeof value !== 'string' || value.trim() === '') return { ok: false, reason: 'empty' }
  let url: URL
  try {
    url = new URL(value.trim())
  } catch {
    return { ok: false, reason: 'invalid' }
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return { ok: false, reason: 'scheme' }
  if (!url.hostname) return { ok: false, reason: 'missingHostname' }
  if (url.username || url.password) return { ok: false, reason: 'hasCredentials' }
  return { ok: true, url: url.href, host: url.hostname }
}

// The stored form of a link, or nothing when it may not be opened.
export function normalizedLinkUrl(value: unknown): string | undefined {
  const check = checkLinkUrl(value)
  return check.ok ? check.url : undefined
}

// The two texts that read the same in both languages.
const FIXED_REASONS = {
  empty: 'Nhập URL bắt đầu bằng http:// hoặc https://',
  scheme: 'Chỉ chấp nhận http:// hoặc https://',
} as const

// The text that tells the user why an address is refused.
export function linkReasonText(reason: Exclude<LinkCheck, { ok: true }>['reason'], t: (key: string) => string): string {
  if (reason === 'empty' || reason === 'scheme') return FIXED_REASONS[reason]
  return t(`linkUrl.${reason}`)
}
