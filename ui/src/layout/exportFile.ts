// The file a layout is exported to: a name stamped with the UTC time, and
// the layout as JSON indented by two blanks.

export function exportFileName(now: Date): string {
  return `tarnel-layout-${now.toISOString().slice(0, 19).replace(/[:.]/g, '-')}.json`
}

export const EXPORT_FILTERS = [{ name: 'JSON', extensions: ['json'] }]

export function exportText(layout: unknown): string {
  return JSON.stringify(layout, null, 2)
}
