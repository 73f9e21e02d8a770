import { ref } from 'vue'

// The page-side bridge of the loopback dashboard tells the page, with this
// window event, that the companion answered a command or the event socket
// with "sign-in required": from then on nothing the page does reaches it.
export const SIGN_IN_REQUIRED_EVENT = 'velmora:sign-in-required'

// True once the companion has refused this page; the page then shows the
// not-signed-in state instead of a dashboard that only looks alive.
export const signInRequired = ref(false)

// Why the companion's copy of the page's storage could not be read, when it
// could not; the dashboard then stays closed rather than start from an empty
// storage and push the built-in layout over the saved one.
export const pageStorageFailure = ref<string | null>(null)

function onRefused(): void {
  signInRequired.value = true
}

// Adding the same listener twice is a no-op, so every start may call it.
export function watchSignIn(target: EventTarget = window): void {
  target.addEventListener(SIGN_IN_REQUIRED_EVENT, onRefused)
}
