// The one place that knows how the page reaches the native side.
//
// Both desktop shells (the window shell and the headless loopback shell)
// define `window.__VELMORA__` before the page's scripts run; test fakes
// install the same object. Without it the page is a plain browser preview:
// callers check `hasBridge()` and skip native calls.

export type Unlisten = () => void
export type EventHandler = (payload: unknown) => void

export interface NativeEvent {
  event: string
  payload: unknown
}

// Changes to the page's storage: keys given a text, keys removed.
export interface PageStorageChanges {
  set?: Record<string, string>
  remove?: string[]
  // Made only while each key holds this text (null: is absent).
  expect?: Record<string, string | null>
}

// The page's storage as a shell keeps it for the page (one master copy of
// the layout whichever browser profile or shell shows the page).
export interface PageStorageBridge {
  // Every item, {key: text}.
  load(): Promise<unknown>
  write(changes: PageStorageChanges): Promise<void>
}

export interface NativeBridge {
  // Runs an IPC command (lower_snake_case) or a framework service
  // ("<service>.<operation>"); rejects with the native error text.
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>
  // Subscribes to a native event; the handler receives {event, payload}.
  // Resolves with the function that ends the subscription.
  listen(event: string, handler: (message: NativeEvent) => void): Promise<Unlisten>
  // Offered by shells that keep the page's storage themselves.
  storage?: PageStorageBridge
}

declare global {
  interface Window {
    __VELMORA__?: NativeBridge
  }
}

export function nativeBridge(): NativeBridge | null {
  const bridge = typeof window === 'undefined' ? undefined : window.__VELMORA__
  return bridge && typeof bridge.invoke === 'function' && typeof bridge.listen === 'function' ? bridge : null
}

export function hasBridge(): boolean {
  return nativeBridge() !== null
}

function requireBridge(what: string): NativeBridge {
  const bridge = nativeBridge()
  if (!bridge) throw new Error(`no native bridge for ${what}`)
  return bridge
}

export async function invoke<T = unknown>(command: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await requireBridge(command).invoke(command, args)) as T
}

// Subscribes with a handler that is given the event's payload alone.
export async function listen(event: string, handler: EventHandler): Promise<Unlisten> {
  return requireBridge(event).listen(event, (message) => handler(message?.payload))
}

// The text of a rejection, whatever form the shell gave it.
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error
  if (error instanceof Error) return error.message
  if (error && typeof error === 'object' && 'message' in error) return String((error as { message: unknown }).message)
  return String(error)
}
