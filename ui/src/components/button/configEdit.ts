import { isObject } from '../../util/jsonValue'
import type { LayoutButton } from '../../layout/types'

// Sets members of one of the button's settings objects; an undefined value
// removes the member.
export function patchConfig(button: LayoutButton, key: string, patch: Record<string, unknown>): void {
  const next: Record<string, unknown> = isObject(button[key]) ? { ...(button[key] as object) } : {}
  for (const [k, v] of Object.entries(patch)) {
    if (v === undefined) delete next[k]
    else next[k] = v
  }
  button[key] = next
}

export function configOf(button: LayoutButton | null, key: string): Record<string, unknown> {
  const value = button?.[key]
  return isObject(value) ? value : {}
}

// A number typed into a field, or nothing while it is not one.
export function typedNumber(text: string): number | undefined {
  if (text.trim() === '') return undefined
  const n = Number(text)
  return Number.isFinite(n) ? n : undefined
}
