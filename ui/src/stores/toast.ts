export type ToastKind = 'info' | 'error'

export interface Toast {
  kind: ToastKind
  message: string
  at: number
}

export function makeToast(kind: ToastKind, message: string): Toast {
  return { kind, message, at: Date.now() }
}
