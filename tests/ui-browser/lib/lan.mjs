// A LAN address of this test's own: one end of a veth pair with a private
// address and the default route, inside the private network namespace the browser
// tests run in (root there). The companion's LAN probe then finds it.
import { execFileSync } from 'node:child_process'

export const LAN_INTERFACE = 'vltest0'
export const LAN_ADDRESS = '192.168.77.5'
const PEER_INTERFACE = 'vltest1'

function ip(...args) {
  execFileSync('ip', args, { stdio: ['ignore', 'ignore', 'pipe'] })
}

export function addLanAddress() {
  try {
    ip('link', 'add', LAN_INTERFACE, 'type', 'veth', 'peer', 'name', PEER_INTERFACE)
    ip('addr', 'add', `${LAN_ADDRESS}/24`, 'dev', LAN_INTERFACE)
    ip('link', 'set', LAN_INTERFACE, 'up')
    ip('link', 'set', PEER_INTERFACE, 'up')
    ip('route', 'add', 'default', 'dev', LAN_INTERFACE)
  } catch (error) {
    throw new Error(`cannot make a test LAN address (run inside unshare -n as root): ${error.stderr || error.message}`)
  }
}

export function removeLanAddress() {
  try {
    ip('link', 'del', LAN_INTERFACE)
  } catch {
    // already gone
  }
}
