// A translation table: groups of entries, nested at most a few levels deep.
export interface MessageTree {
  readonly [key: string]: string | MessageTree
}

// Same shape as T with every text widened to string, so that a second
// language must carry exactly the keys of the first.
export type MessageTable<T> = {
  readonly [K in keyof T]: T[K] extends string ? string : MessageTable<T[K]>
}

// Flattens a table into "group.entry" (or "group.sub.entry") keys.
export function flattenTable(tree: MessageTree, prefix = ''): Map<string, string> {
  const out = new Map<string, string>()
  for (const [name, value] of Object.entries(tree)) {
    const key = prefix ? `${prefix}.${name}` : name
    if (typeof value === 'string') out.set(key, value)
    else for (const [k, v] of flattenTable(value, key)) out.set(k, v)
  }
  return out
}

const PLACEHOLDER = /\{(\w+)\}/g

// Names of the {placeholders} in a text, in order of appearance.
export function placeholdersOf(text: string): string[] {
  return [...text.matchAll(PLACEHOLDER)].map((m) => m[1])
}

// Fills {name} placeholders; a placeholder without an argument stays as written.
export function fillPlaceholders(text: string, args?: Readonly<Record<string, unknown>>): string {
  if (!args) return text
  return text.replace(PLACEHOLDER, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(args, name) && args[name] != null ? String(args[name]) : whole,
  )
}

export type TextSegment = { text: string; mark: false } | { text: string; mark: true; name: string }

// Splits a text at the named placeholders so that a component can draw
// those values as highlighted elements; other placeholders are filled in.
export function segmentText(
  text: string,
  marked: readonly string[],
  args: Readonly<Record<string, unknown>> = {},
): TextSegment[] {
  const segments: TextSegment[] = []
  let plain = ''
  let last = 0
  for (const m of text.matchAll(PLACEHOLDER)) {
    const name = m[1]
    plain += text.slice(last, m.index)
    last = m.index + m[0].length
    if (marked.includes(name)) {
      if (plain) segments.push({ text: plain, mark: false })
      plain = ''
      segments.push({ text: args[name] == null ? '' : String(args[name]), mark: true, name })
    } else {
      plain += fillPlaceholders(m[0], args)
    }
  }
  plain += text.slice(last)
  if (plain) segments.push({ text: plain, mark: false })
  return segments
}
