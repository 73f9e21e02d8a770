import { useFlash } from './useFlash'

const HINT_MS = 1500

// Copies a text to the clipboard and says so ("Copied!" or "Failed") for a moment.
export function useCopyText() {
  const { value: hint, show } = useFlash<'Copied!' | 'Failed'>(HINT_MS)

  async function copy(text: string): Promise<void> {
    try {
      await navigator.clipboard.writeText(text)
      show('Copied!')
    } catch {
      show('Failed')
    }
  }

  return { hint, copy }
}
