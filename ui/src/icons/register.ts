import { addCollection, addIcon, _api, type IconifyJSON } from '@iconify/vue'
import mdi from '@iconify-json/mdi/icons.json'
import lucide from '@iconify-json/lucide/icons.json'
import materialSymbols from '@iconify-json/material-symbols/icons.json'
import brands from 'virtual:brand-icons'

// The dashboard's own icon: a speaker with a small slider beside it.
export const VOLUME_SLIDER_ICON = 'velmora:volume-slider'
const VOLUME_SLIDER_BODY =
  '<g fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">' +
  '<path d="M3 9h3l4-4v14l-4-4H3z"/>' +
  '<path d="M15 12h6"/><path d="M18 9v6"/>' +
  '</g>'

// The renderer must never reach for the network: every icon the page can
// show is registered here, and a lookup of any other id fails at once.
function refuseRemoteIcons(): void {
  _api.setAPIModule('', {
    prepare: (provider, prefix, icons) => [{ type: 'icons', provider, prefix, icons }],
    send: (_host, _params, callback) => callback('abort', 404),
  })
}

export function registerIcons(): void {
  refuseRemoteIcons()
  try {
    for (const set of [mdi, lucide, materialSymbols] as IconifyJSON[]) addCollection(set)
    addCollection(brands)
    console.info('Icon sets registered: mdi, lucide, material-symbols and the brand logos')
  } catch (error) {
    console.error('Failed to register icon sets:', error)
  }
  addIcon(VOLUME_SLIDER_ICON, { body: VOLUME_SLIDER_BODY, width: 24, height: 24 })
}
