import { hasBridge, type Unlisten } from '../native/bridge'
import { getActiveConnectionCount, getServerConfig, getServerInfo } from '../native/commands'
import { appService, autostartService } from '../native/services'
import type { useAppInfoStore } from '../stores/appInfo'
import { ASSUMED_CONFIG } from '../stores/server'
import { dashboardEventHandlers, listenAll, type DashboardStores } from './dashboardEvents'

export interface MountStores extends DashboardStores {
  appInfo: ReturnType<typeof useAppInfoStore>
}

// What the dashboard asks and subscribes to once it is on screen, in order.
// Returns the clean-up to run when it goes away.
export async function initDashboard(s: MountStores): Promise<() => void> {
  if (!hasBridge()) {
    s.server.assumeDefaults()
    return () => undefined
  }
  let unlistens: Unlisten[] = []
  let infoTaken = false
  let configTaken = false
  const probeOnFocus = () => void s.permission.probe()
  try {
    s.appInfo.version = await appService.version()
    try {
      s.appInfo.autostartEnabled = await autostartService.isEnabled()
    } catch (error) {
      console.error('Failed to load autostart status:', error)
    }
    s.server.deviceCount = await getActiveConnectionCount().catch(() => 0)
    unlistens = await listenAll(dashboardEventHandlers(s))
    s.server.applyInfo(await getServerInfo())
    infoTaken = true
    s.server.config = await getServerConfig()
    configTaken = true
    await s.permission.probe()
    window.addEventListener('focus', probeOnFocus)
  } catch (error) {
    console.error('Failed initialization:', error)
    if (!configTaken) assumeConfig(s, infoTaken)
  }
  return () => {
    window.removeEventListener('focus', probeOnFocus)
    s.permission.stopPolling()
    for (const unlisten of unlistens) unlisten()
  }
}

// The configuration could not be read: take the defaults, and the listening
// state too unless the server itself already reported it.
function assumeConfig(s: MountStores, infoTaken: boolean): void {
  if (infoTaken) s.server.config = { ...ASSUMED_CONFIG }
  else s.server.assumeDefaults()
}
