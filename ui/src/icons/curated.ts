import { BRAND_ICON_NAMES, BRAND_PREFIX } from './brandIds'

// The icon picker's tabs, in order, each with its set's prefix and the icons
// it shows while the search is empty.
export interface IconTab {
  id: 'mdi' | 'lucide' | 'material' | 'brands'
  name: string
  prefix: string
  curated: readonly string[]
  // Whether the whole set is carried in the page, so that a search reaches all of it.
  searchesWholeSet: boolean
}

const MDI: readonly string[] = [
  'play', 'pause', 'stop', 'skip-next', 'skip-previous', 'rewind', 'fast-forward', 'volume-minus',
  'volume-plus', 'volume-mute', 'music-note', 'headphones', 'power', 'restart', 'lock', 'logout', 'login',
  'shield-lock', 'arrow-left', 'arrow-right', 'arrow-up', 'arrow-down', 'home', 'chevron-left',
  'chevron-right', 'chevron-up', 'chevron-down', 'magnify', 'close', 'check', 'plus', 'minus', 'star',
  'heart', 'bookmark', 'delete', 'pencil', 'content-copy', 'content-paste', 'undo', 'redo', 'refresh',
  'sync', 'download', 'upload', 'fullscreen', 'fullscreen-exit', 'email', 'phone', 'message', 'bell',
  'bell-off', 'monitor', 'laptop', 'tablet', 'cellphone', 'printer', 'keyboard', 'mouse', 'gamepad-variant',
  'camera', 'microphone', 'microphone-off', 'video', 'video-off', 'wifi', 'bluetooth', 'lan-connect', 'cog',
  'wrench', 'palette', 'calculator', 'calendar', 'clock', 'alarm', 'timer', 'brightness-5', 'brightness-7',
  'web', 'google-chrome', 'firefox', 'microsoft-edge', 'microsoft-windows', 'apple', 'linux', 'android',
  'folder-open', 'xml', 'git', 'github', 'docker', 'monitor-screenshot', 'eye', 'eye-off', 'lightbulb',
  'flash', 'fire', 'cloud', 'weather-sunny', 'weather-night',
]

const LUCIDE: readonly string[] = [
  'play', 'pause', 'circle-stop', 'skip-forward', 'skip-back', 'music', 'headphones', 'radio', 'mic',
  'mic-off', 'video', 'video-off', 'house', 'arrow-left', 'arrow-right', 'arrow-up', 'arrow-down',
  'chevron-left', 'chevron-right', 'chevron-up', 'chevron-down', 'search', 'x', 'check', 'plus', 'minus',
  'star', 'heart', 'heart-crack', 'bookmark', 'trash-2', 'pencil', 'copy', 'clipboard-paste', 'undo', 'redo',
  'refresh-cw', 'download', 'upload', 'maximize', 'minimize', 'fullscreen', 'settings', 'lock', 'lock-open',
  'shield', 'shield-alert', 'key', 'power', 'power-off', 'rotate-ccw', 'mail', 'phone', 'phone-call',
  'message-square', 'bell', 'bell-off', 'monitor', 'laptop', 'tablet', 'smartphone', 'printer', 'keyboard',
  'mouse', 'gamepad-2', 'camera', 'wifi', 'bluetooth', 'chrome', 'globe', 'folder', 'folder-open', 'file',
  'file-text', 'image', 'link', 'link-2', 'terminal', 'square-terminal', 'file-braces-corner', 'calculator',
  'calendar', 'clock', 'alarm-clock', 'palette', 'eye', 'eye-off', 'save', 'cloud', 'sun', 'moon', 'zap',
  'flame', 'lightbulb', 'info', 'circle-alert', 'external-link',
]

const MATERIAL: readonly string[] = [
  'play-arrow', 'pause', 'stop', 'skip-next', 'skip-previous', 'fast-forward', 'fast-rewind', 'volume-up',
  'volume-down', 'volume-off', 'music-note', 'headset-mic', 'mic', 'mic-off', 'videocam', 'videocam-off',
  'home', 'arrow-back', 'arrow-forward', 'arrow-upward', 'arrow-downward', 'chevron-left', 'chevron-right',
  'expand-less', 'expand-more', 'menu', 'more-horiz', 'more-vert', 'search', 'close', 'check', 'add',
  'delete', 'edit', 'star', 'favorite', 'bookmark', 'content-copy', 'content-paste', 'undo', 'redo', 'sync',
  'refresh', 'download', 'upload', 'fullscreen', 'fullscreen-exit', 'settings', 'lock', 'key', 'shield',
  'power-settings-new', 'restart-alt', 'settings-backup-restore', 'mail', 'call', 'chat', 'notifications',
  'notifications-off', 'desktop-windows', 'laptop-chromebook-outline', 'tablet', 'phone-iphone-outline',
  'print', 'keyboard', 'mouse', 'sports-esports', 'android-camera-outline', 'wifi', 'bluetooth', 'public',
  'language', 'folder-open', 'description', 'image', 'link', 'code', 'terminal', 'calculate',
  'calendar-today', 'schedule', 'alarm', 'timer', 'palette', 'visibility', 'visibility-off', 'open-in-new',
  'cloud', 'brightness-5-rounded', 'dark-mode', 'bolt', 'local-fire-department-rounded', 'lightbulb', 'info',
  'warning',
]

export const ICON_TABS: readonly IconTab[] = [
  { id: 'mdi', name: 'mdi', prefix: 'mdi', curated: MDI, searchesWholeSet: true },
  { id: 'lucide', name: 'lucide', prefix: 'lucide', curated: LUCIDE, searchesWholeSet: true },
  { id: 'material', name: 'material', prefix: 'material-symbols', curated: MATERIAL, searchesWholeSet: true },
  { id: 'brands', name: 'brands', prefix: BRAND_PREFIX, curated: BRAND_ICON_NAMES, searchesWholeSet: false },
]
