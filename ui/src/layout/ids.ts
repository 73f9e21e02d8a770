import type { Layout } from './types'

// New ids are a prefix and a millisecond timestamp. Two made within the same
// millisecond would collide, so the stamp moves on to the next free number.

export function freshStamp(now: number, isTaken: (stamp: number) => boolean): number {
  let stamp = now
  while (isTaken(stamp)) stamp++
  return stamp
}

export function freshId(prefix: string, now: number, taken: ReadonlySet<string>): string {
  return `${prefix}${freshStamp(now, (s) => taken.has(`${prefix}${s}`))}`
}

// Every board, page and button id of the layout, the mirror included.
export function idsInLayout(layout: Layout): Set<string> {
  const ids = new Set(layout.boards.map((b) => b.id))
  for (const page of [...layout.boards.flatMap((b) => b.pages), ...layout.pages]) {
    ids.add(page.id)
    for (const button of page.buttons) ids.add(button.id)
  }
  return ids
}
