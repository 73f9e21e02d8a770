import type { LayoutTexts } from '../../src/layout/texts'

// Fixed names, so that reading a layout does not depend on the language.
export const TEXTS: LayoutTexts = {
  defaultBoardName: 'Main board',
  boardName: (n) => `Board ${n}`,
  copyName: (name) => `${name} (copy)`,
  pageName: (n) => `Page ${n}`,
  label: (key) => `[${key}]`,
}
