import { addCollection, addIcon, _api, type IconifyJSON } from '@iconify/vue'
import { named, onDemand } from 'virtual:icon-sets'
import { loadSetsOnDemand } from './onDemand'

// The dashboard's own icon: a speaker with a small slider beside it.
export const VOLUME_SLIDER_ICON = 'velmora:volume-slider'
const VOLUME_SLIDER_BODY =
  '<g fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">' +
  '<path d="M3 9h3l4-4v14l-4-4H3z"/>' +
  '<path d="M15 12h6"/><path d="M18 9v6"/>' +
  '</g>'

// The renderer must never reach for the network: every icon the page can
// show comes with the page (the ones its own screens name at once, the rest
// of each set in chunks when first drawn), and a lookup of any other id
// fails at once.
function refuseRemoteIcons(): void {
  _api.setAPIModule('', {
    prepare: (provider, prefix, icons) => [{ type: 'icons', provider, prefix, icons }],
    send: (_host, _params, callback) => callback('abort', 404),
  })
}

export function registerIcons(): void {
  refuseRemoteIcons()
  try {
    for (const set of named as IconifyJSON[]) addCollection(set)
    loadSetsOnDemand(onDemand)
    console.info(`Icon sets registered: ${Object.keys(onDemand).join(', ')} (loaded as drawn)`)
  } catch (error) {
    console.error('Failed to register icon sets:', error)
  }
  addIcon(VOLUME_SLIDER_ICON, { body: VOLUME_SLIDER_BODY, width: 24, height: 24 })
}
