// The programs offered as quick picks for an app button: the usual
// programs of a Debian desktop in the places its packages put them.
export interface QuickApp {
  name: string
  path: string
  icon: string
}

export const QUICK_APPS: readonly QuickApp[] = [
  { name: 'Google Chrome', path: '/usr/bin/google-chrome', icon: 'lucide:chrome' },
  { name: 'Text Editor', path: '/usr/bin/gedit', icon: 'material-symbols:edit' },
  { name: 'Terminal', path: '/usr/bin/x-terminal-emulator', icon: 'lucide:terminal' },
  { name: 'Bash', path: '/usr/bin/x-terminal-emulator -e /bin/bash', icon: 'lucide:terminal' },
  { name: 'Files', path: '/usr/bin/nautilus', icon: 'lucide:folder' },
  { name: 'Calculator', path: '/usr/bin/gnome-calculator', icon: 'material-symbols:open-in-new' },
  { name: 'GIMP', path: '/usr/bin/gimp', icon: 'material-symbols:edit' },
]

// The command templates of the help dialog: a web address opened in Chrome.
export const BROWSER_TEMPLATES = {
  mac: 'open -a "Google Chrome" "https://www.google.com"',
  linux: "google-chrome 'https://www.google.com' >/dev/null 2>&1 &",
} as const
