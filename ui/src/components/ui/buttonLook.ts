// The looks and sizes of the dashboard's buttons (Button.vue).
export type ButtonVariant = 'primary' | 'outline' | 'ghost' | 'danger' | 'dashed' | 'link' | 'plain'
export type ButtonSize = 'xs' | 'sm' | 'md' | 'icon' | 'icon-sm' | 'none'

export const BUTTON_BASE = 'inline-flex items-center disabled:cursor-not-allowed disabled:opacity-40'

export const BUTTON_VARIANTS: Record<ButtonVariant, string> = {
  primary: 'bg-brand font-semibold text-white hover:bg-brand-strong',
  outline: 'border border-line hover:bg-surface-hover',
  ghost: 'text-ink-muted hover:bg-surface-hover hover:text-ink',
  danger: 'border border-danger/40 text-danger hover:bg-danger/10',
  dashed: 'border border-dashed border-line text-ink-muted hover:bg-surface-hover hover:text-ink',
  link: 'text-brand hover:underline',
  plain: '',
}

export const BUTTON_SIZES: Record<ButtonSize, string> = {
  xs: 'gap-1 rounded-md px-2 py-1 text-xs',
  sm: 'gap-1.5 rounded-lg px-3 py-1.5 text-sm',
  md: 'h-9 gap-2 rounded-lg px-4 text-sm',
  icon: 'h-9 w-9 justify-center rounded-lg',
  'icon-sm': 'justify-center rounded-md p-1',
  none: '',
}
