// Brand logos that the icon picker offers (its "brands" tab, in this order).
// Only these are bundled from simple-icons: the full set would add megabytes
// that no screen uses, and the page must never fetch icons at run time.
export const BRAND_PREFIX = 'simple-icons'

export const BRAND_ICON_NAMES: readonly string[] = [
  'discord', 'telegram', 'whatsapp', 'slack', 'facebook', 'messenger', 'instagram', 'tiktok',
  'reddit', 'linkedin', 'twitter', 'skype', 'zoom', 'microsoftteams', 'pinterest', 'spotify',
  'youtube', 'twitch', 'netflix', 'soundcloud', 'deezer', 'tidal', 'vlcmediaplayer', 'plex',
  'itunes', 'steam', 'epicgames', 'ubisoft', 'riotgames', 'rockstargames', 'roblox', 'minecraft',
  'playstation', 'xbox', 'nintendo', 'googlechrome', 'firefox', 'opera', 'brave', 'microsoftedge',
  'safari', 'windows', 'apple', 'linux', 'android', 'nvidia', 'amd', 'intel', 'github', 'gitlab',
  'visualstudiocode', 'codepen', 'docker', 'postman', 'stackoverflow', 'githubcopilot', 'openai',
  'google', 'figma', 'notion', 'trello', 'asana', 'evernote', 'todoist', 'obsstudio', 'blender',
  'unity', 'unrealengine', 'microsoftoffice', 'microsoftexcel', 'microsoftword',
  'microsoftpowerpoint', 'googledrive', 'dropbox', 'adobe', 'adobephotoshop', 'adobeillustrator',
  'adobepremierepro', 'adobeaftereffects',
]
