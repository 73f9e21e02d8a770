// What pasting into the program path field does. On this platform a
// desktop entry (.desktop) plays the part of a shortcut: it is replaced by
// the command it starts; a program is an executable file. Only the native
// side can tell one from a document (`resolve_shortcut` takes both, and
// links to them, and nothing else).

export type PasteStatusKey =
  | 'appPath.resolved'
  | 'appPath.resolveFailed'
  | 'appPath.pasted'
  | 'appPath.nothingToPaste'
  | 'appPath.clipboardFailed'

export type PasteDecision =
  | { kind: 'resolve'; path: string }
  | { kind: 'replace'; text: string }
  | { kind: 'clipboard' }
  | { kind: 'asIs' }

const SHORTCUT = /\.desktop$/i

export function isShortcutPath(path: string): boolean {
  return SHORTCUT.test(path)
}

// Trimmed, then one leading and one trailing double quote removed; a text
// with other quotes is a quoted program followed by its arguments (the form
// the app picker stores) and stays whole.
export function unquote(text: string): string {
  const trimmed = text.trim()
  let out = trimmed
  if (out.startsWith('"')) out = out.slice(1)
  if (out.endsWith('"')) out = out.slice(0, -1)
  return out.includes('"') ? trimmed : out
}

export function pasteDecision(pasted: string): PasteDecision {
  const trimmed = pasted.trim()
  const text = unquote(pasted)
  if (isShortcutPath(text)) return { kind: 'resolve', path: text }
  if (text !== trimmed && text !== '') return { kind: 'replace', text }
  if (text === '' || (!text.includes('\\') && !text.includes('/'))) return { kind: 'clipboard' }
  return { kind: 'asIs' }
}

export interface PasteCommands {
  resolveShortcut(path: string): Promise<string>
  readClipboardFiles(): Promise<string[]>
}

export interface PasteOutcome {
  // The new field value, or null when the paste changes nothing.
  value: string | null
  status: PasteStatusKey | null
  // How long the status stays.
  statusMs: number
}

// Carries out a paste that the default handling does not cover.
export async function pasteIntoPath(decision: PasteDecision, commands: PasteCommands): Promise<PasteOutcome> {
  if (decision.kind === 'replace') return { value: decision.text, status: null, statusMs: 0 }
  if (decision.kind === 'resolve') {
    try {
      return { value: await commands.resolveShortcut(decision.path), status: 'appPath.resolved', statusMs: 3000 }
    } catch {
      return { value: null, status: 'appPath.resolveFailed', statusMs: 3000 }
    }
  }
  if (decision.kind !== 'clipboard') return { value: null, status: null, statusMs: 0 }
  let files: string[]
  try {
    files = await commands.readClipboardFiles()
  } catch {
    return { value: null, status: 'appPath.clipboardFailed', statusMs: 4000 }
  }
  const found = await programFromFileList(Array.isArray(files) ? files : [], commands)
  if (found === null) return { value: null, status: 'appPath.nothingToPaste', statusMs: 4000 }
  return { value: found, status: 'appPath.pasted', statusMs: 4000 }
}

// The command of the first path of a copied file list that stands for a
// program (a desktop entry, an executable file, a link to one), in order;
// null when none does.
export async function programFromFileList(paths: readonly string[], commands: Pick<PasteCommands, 'resolveShortcut'>): Promise<string | null> {
  for (const path of paths) {
    if (typeof path !== 'string') continue
    try {
      return await commands.resolveShortcut(path)
    } catch {
      // a document, a folder, or gone: not a program
    }
  }
  return null
}
