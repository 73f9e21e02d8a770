import type { Ref } from 'vue'
import { t } from '../i18n'
import { EXPORT_FILTERS, exportFileName, exportText } from '../layout/exportFile'
import { readLayoutFile, type ImportFailure } from '../layout/importLayout'
import { currentLayoutTexts } from '../layout/texts'
import type { Layout } from '../layout/types'
import { errorText, hasBridge } from '../native/bridge'
import { exportLayoutToPath } from '../native/commands'
import { dialogService } from '../native/services'
import { deepCopy } from '../util/jsonValue'
import type { ToastKind } from './toast'

// Export of the layout to a file, and import from one. Both report how it
// went in a toast; an import that fails leaves the layout as it was.

export interface TransferCore {
  layout: Ref<Layout>
  selectedId: Ref<string | null>
  updateLayout(next: Layout, keepClean?: boolean): boolean
  prepareForSave(target: Layout): void
  showToast(kind: ToastKind, message: string): void
}

// A file the user can read: the file name and its text.
export interface ChosenFile {
  name: string
  text(): Promise<string>
}

function failureText(failure: ImportFailure): string {
  return failure.kind === 'parse' ? failure.message : t(failure.key)
}

// Without the companion the browser saves the file as a download.
function offerDownload(name: string, text: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: 'application/json' }))
  const link = document.createElement('a')
  link.href = url
  link.download = name
  link.click()
  setTimeout(() => URL.revokeObjectURL(url), 0)
}

export function layoutTransfer(core: TransferCore) {
  function exportedCopy(): Layout {
    const copy = deepCopy(core.layout.value)
    core.prepareForSave(copy)
    return copy
  }

  // Answers whether a file was written; a cancelled dialog is not an error.
  async function exportLayout(): Promise<boolean> {
    const layout = exportedCopy()
    const name = exportFileName(new Date())
    try {
      if (!hasBridge()) {
        offerDownload(name, exportText(layout))
        return true
      }
      const path = await dialogService.save({ defaultPath: name, filters: EXPORT_FILTERS })
      if (typeof path !== 'string' || path === '') return false
      await exportLayoutToPath(path, layout)
      core.showToast('info', t('backup.exported'))
      return true
    } catch (error) {
      core.showToast('error', t('backup.exportFailed', { error: errorText(error) }))
      return false
    }
  }

  // The imported layout replaces the current one as unsaved edits.
  async function importLayout(file: ChosenFile): Promise<boolean> {
    try {
      const result = readLayoutFile(await file.text(), { texts: currentLayoutTexts(), now: Date.now() })
      if (!result.ok) {
        core.showToast('error', t('backup.importFailed', { error: failureText(result.failure) }))
        return false
      }
      core.selectedId.value = null
      if (!core.updateLayout(result.layout)) return false
      core.showToast('info', t('backup.imported', { name: file.name }))
      return true
    } catch (error) {
      core.showToast('error', t('backup.importFailed', { error: errorText(error) }))
      return false
    }
  }

  return { exportLayout, importLayout }
}
