import { t } from '../i18n'

// The translated names that reading and editing a layout fill in where a
// layout has none.
export interface LayoutTexts {
  defaultBoardName: string
  boardName(position: number): string
  copyName(name: string): string
  pageName(position: number): string
  label(key: 'screenshot' | 'search' | 'volumeUp' | 'volumeDown' | 'lock'): string
}

export function currentLayoutTexts(): LayoutTexts {
  return {
    defaultBoardName: t('boards.defaultName'),
    boardName: (n) => t('boards.fallbackName', { n }),
    copyName: (name) => t('boards.copyName', { name }),
    pageName: (n) => t('grid.pageN', { n }),
    label: (key) => t(`defaultButtons.${key}`),
  }
}
