// The page behaves like an application, not a web page: no browser context
// menu outside text fields, and no reload, print, find, save or developer
// keys. Only the default action is cancelled; the dashboard's own handlers
// still see the keys (Ctrl+S saves).

const BLOCKED_PLAIN = new Set(['F5', 'F7', 'F12'])
const BLOCKED_WITH_CTRL = new Set(['r', 'p', 'u', 'f', 'g', 'j', 's', 'o'])
const BLOCKED_WITH_CTRL_SHIFT = new Set(['i', 'j', 'c'])

export interface KeyLike {
  key: string
  ctrlKey: boolean
  metaKey: boolean
  shiftKey: boolean
}

export function isBlockedBrowserKey(e: KeyLike): boolean {
  if (BLOCKED_PLAIN.has(e.key)) return true
  if (!e.ctrlKey && !e.metaKey) return false
  const key = e.key.toLowerCase()
  return BLOCKED_WITH_CTRL.has(key) || (e.shiftKey && BLOCKED_WITH_CTRL_SHIFT.has(key))
}

function isEditable(target: EventTarget | null): boolean {
  if (!(target instanceof Element)) return false
  return target.closest('input, textarea, [contenteditable=""], [contenteditable="true"]') !== null
}

export function installPageGuards(root: Document = document): void {
  root.addEventListener('contextmenu', (e) => {
    if (!isEditable(e.target)) e.preventDefault()
  })
  root.addEventListener(
    'keydown',
    (e) => {
      if (isBlockedBrowserKey(e)) e.preventDefault()
    },
    { capture: true },
  )
}
