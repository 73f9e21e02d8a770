import { hasBridge } from './bridge'
import { dialogService } from './services'

// A yes/no warning: the native message box inside the companion, the
// page's own confirm box in a plain browser. A box that fails answers no.
export async function askYesNo(message: string): Promise<boolean> {
  if (!hasBridge()) return typeof window.confirm === 'function' && window.confirm(message)
  try {
    return (await dialogService.ask(message, { kind: 'warning' })) === true
  } catch (error) {
    console.error('Failed to ask:', error)
    return false
  }
}
