// Records a key combination from key events: modifiers in the order they
// were pressed, then the keys, joined by "+" (for example "Ctrl+Shift+K").

export type Modifier = 'Ctrl' | 'Shift' | 'Alt' | 'Win'

export const MODIFIER_ORDER: readonly Modifier[] = ['Ctrl', 'Shift', 'Alt', 'Win']

const MODIFIER_KEYS: Record<string, Modifier> = { Control: 'Ctrl', Shift: 'Shift', Alt: 'Alt', Meta: 'Win' }

export interface RecordedKey {
  key: string
  code?: string
  ctrlKey?: boolean
  shiftKey?: boolean
  altKey?: boolean
  metaKey?: boolean
}

const PUNCTUATION_CODES: Record<string, string> = {
  Minus: '-',
  Equal: '=',
  BracketLeft: '[',
  BracketRight: ']',
  Backslash: '\\',
  Semicolon: ';',
  Quote: "'",
  Comma: ',',
  Period: '.',
  Slash: '/',
  Backquote: '`',
}

// The name a key takes in a shortcut.
export function keyName(e: RecordedKey): string {
  if (e.key === ' ' || e.code === 'Space') return 'Space'
  if (e.key === 'Escape') return 'Esc'
  if (/^[a-z0-9]$/i.test(e.key)) return e.key.toUpperCase()
  const code = e.code ?? ''
  const physical = /^Key([A-Z])$/.exec(code) ?? /^Digit([0-9])$/.exec(code)
  if (physical) return physical[1]
  if (PUNCTUATION_CODES[code]) return PUNCTUATION_CODES[code]
  if (Array.from(e.key).length === 1) return e.key.toUpperCase()
  return e.key
}

export function modifierOf(key: string): Modifier | null {
  return MODIFIER_KEYS[key] ?? null
}

function flaggedModifiers(e: RecordedKey): Modifier[] {
  const flags: Array<[Modifier, boolean | undefined]> = [
    ['Ctrl', e.ctrlKey],
    ['Shift', e.shiftKey],
    ['Alt', e.altKey],
    ['Win', e.metaKey],
  ]
  return flags.filter(([, on]) => on).map(([m]) => m)
}

// The modifiers in press order, then any other flagged one in the fixed order.
export function modifierSequence(pressed: readonly Modifier[], flagged: readonly Modifier[]): Modifier[] {
  const out = [...pressed]
  for (const m of MODIFIER_ORDER) if (flagged.includes(m) && !out.includes(m)) out.push(m)
  return out
}

export class ShortcutRecording {
  private held: Modifier[] = []
  private remembered: Modifier[] = []
  private keys: string[] = []

  // A key went down.
  down(e: RecordedKey): void {
    const modifier = modifierOf(e.key)
    if (modifier) {
      if (!this.held.includes(modifier)) this.held.push(modifier)
      return
    }
    this.addKey(e)
  }

  // A key came up: answers the finished shortcut once a key has been recorded.
  up(e: RecordedKey): string | null {
    if (e.key === 'PrintScreen') this.addKey(e)
    if (this.keys.length > 0) return [...this.remembered, ...this.keys].join('+')
    const modifier = modifierOf(e.key)
    if (modifier) this.held = this.held.filter((m) => m !== modifier)
    return null
  }

  // The window lost focus: the keys it holds never come up here.
  clear(): void {
    this.held = []
    this.remembered = []
    this.keys = []
  }

  // What is held right now, for the field while recording.
  heldKeys(): string[] {
    const modifiers = this.keys.length > 0 ? this.remembered : this.held
    return [...modifiers, ...this.keys]
  }

  private addKey(e: RecordedKey): void {
    if (this.keys.length === 0) this.remembered = modifierSequence(this.held, flaggedModifiers(e))
    const name = keyName(e)
    if (!this.keys.includes(name)) this.keys.push(name)
  }
}

export const FINAL_KEY_LIMIT = 10

// A shortcut set by hand: the chosen modifiers and a final key, or nothing
// when neither is given.
export function manualShortcut(modifiers: readonly Modifier[], finalKey: string): string | null {
  const key = finalKey.trim()
  const name = Array.from(key).length === 1 ? key.toUpperCase() : key
  const parts = [...MODIFIER_ORDER.filter((m) => modifiers.includes(m)), ...(name ? [name] : [])]
  return parts.length > 0 ? parts.join('+') : null
}

export const QUICK_SHORTCUTS: ReadonlyArray<[string, string]> = [
  ['Copy (Ctrl+C)', 'Ctrl+C'],
  ['Paste (Ctrl+V)', 'Ctrl+V'],
  ['Undo (Ctrl+Z)', 'Ctrl+Z'],
  ['Save (Ctrl+S)', 'Ctrl+S'],
  ['Close App (Alt+F4)', 'Alt+F4'],
  ['Switch Tab (Ctrl+Tab)', 'Ctrl+Tab'],
  ['Task Manager (Ctrl+Shift+Escape)', 'Ctrl+Shift+Escape'],
  ['Show Desktop (Win+D)', 'Win+D'],
  ['Snipping Tool (Win+Shift+S)', 'Win+Shift+S'],
  ['Search (Win+S)', 'Win+S'],
  ['Lock PC (Win+L)', 'Win+L'],
  ['PrintScreen', 'PrintScreen'],
  ['Alt+PrintScreen', 'Alt+PrintScreen'],
]
