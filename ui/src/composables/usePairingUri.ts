import { computed } from 'vue'
import { pairingUriOrEmpty } from '../pairing/pairing'
import { useNetworkStore } from '../stores/network'
import { useServerStore } from '../stores/server'

// The pairing URI of the moment, empty while no pad could use it.
export function usePairingUri() {
  const server = useServerStore()
  const network = useNetworkStore()
  return computed(() =>
    pairingUriOrEmpty({
      address: server.address,
      runningPort: server.runningPort,
      pendingChanges: network.pending,
      bindError: server.bindError,
    }),
  )
}
