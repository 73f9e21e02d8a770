import { normalizeLayout } from './normalize'
import type { LayoutTexts } from './texts'
import type { Layout } from './types'

interface DefaultButton {
  id: string
  label: string
  icon: string
  backgroundColor: string
  action: Record<string, string>
}

function defaultButtons(texts: LayoutTexts): DefaultButton[] {
  return [
    { id: 'btn_1', label: 'Copy', icon: 'lucide:copy', backgroundColor: '#334155', action: { actionType: 'shortcut', shortcutValue: 'Ctrl+C' } },
    { id: 'btn_2', label: 'Paste', icon: 'lucide:clipboard', backgroundColor: '#334155', action: { actionType: 'shortcut', shortcutValue: 'Ctrl+V' } },
    { id: 'btn_3', label: texts.label('screenshot'), icon: 'lucide:camera', backgroundColor: '#2563eb', action: { actionType: 'shortcut', shortcutValue: 'Win+Shift+S' } },
    { id: 'btn_4', label: texts.label('search'), icon: 'lucide:search', backgroundColor: '#4f46e5', action: { actionType: 'shortcut', shortcutValue: 'Win+S' } },
    { id: 'btn_5', label: 'Play/Pause', icon: 'lucide:play', backgroundColor: '#059669', action: { actionType: 'media', mediaAction: 'play_pause' } },
    { id: 'btn_6', label: texts.label('volumeUp'), icon: 'lucide:volume-2', backgroundColor: '#059669', action: { actionType: 'media', mediaAction: 'volume_up' } },
    { id: 'btn_7', label: texts.label('volumeDown'), icon: 'lucide:volume-1', backgroundColor: '#059669', action: { actionType: 'media', mediaAction: 'volume_down' } },
    { id: 'btn_8', label: 'Terminal', icon: 'lucide:terminal', backgroundColor: '#7c3aed', action: { actionType: 'app', appPath: '/usr/bin/x-terminal-emulator' } },
    { id: 'btn_9', label: texts.label('lock'), icon: 'lucide:lock', backgroundColor: '#e11d48', action: { actionType: 'shortcut', shortcutValue: 'Win+L' } },
  ]
}

const PER_ROW = 4
const SIZE = 3

// The layout shown when storage holds none: one board of 3 × 4 standard
// buttons with nine buttons filled row by row.
export function defaultLayout(texts: LayoutTexts): Layout {
  const buttons = defaultButtons(texts).map((b, i) => ({
    id: b.id,
    label: b.label,
    icon: b.icon,
    backgroundColor: b.backgroundColor,
    buttonKind: 'action',
    ...b.action,
    x: (i % PER_ROW) * SIZE,
    y: Math.floor(i / PER_ROW) * SIZE,
    w: SIZE,
    h: SIZE,
  }))
  const board = {
    id: 'board_1',
    name: texts.defaultBoardName,
    rows: 9,
    cols: 12,
    gridUnit: 3,
    pages: [{ id: 'page_1', name: texts.pageName(1), buttons }],
  }
  return normalizeLayout({ boards: [board], activeBoardId: 'board_1' }, texts)
}
