import type { NativeBridge, NativeEvent, PageStorageBridge, PageStorageChanges } from '../src/native/bridge'

type Answer = unknown | ((args: Record<string, unknown>) => unknown)

// A stand-in for the shells' `window.__VELMORA__`: answers commands from a
// table (an Error rejects), records every call in order, and emits events.
export class FakeBridge implements NativeBridge {
  calls: Array<{ command: string; args: Record<string, unknown> }> = []
  order: string[] = []
  private answers = new Map<string, Answer>()
  private handlers = new Map<string, Set<(m: NativeEvent) => void>>()

  constructor(answers: Record<string, Answer> = {}) {
    for (const [k, v] of Object.entries(answers)) this.answers.set(k, v)
  }

  answer(command: string, value: Answer): void {
    this.answers.set(command, value)
  }

  async invoke(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
    this.calls.push({ command, args })
    this.order.push(command)
    if (!this.answers.has(command)) return null
    const answer = this.answers.get(command)
    const value = typeof answer === 'function' ? (answer as (a: Record<string, unknown>) => unknown)(args) : answer
    if (value instanceof Error) throw value.message
    return value
  }

  async listen(event: string, handler: (m: NativeEvent) => void): Promise<() => void> {
    this.order.push(`listen:${event}`)
    if (!this.handlers.has(event)) this.handlers.set(event, new Set())
    this.handlers.get(event)!.add(handler)
    return () => this.handlers.get(event)?.delete(handler)
  }

  emit(event: string, payload: unknown): void {
    for (const handler of [...(this.handlers.get(event) ?? [])]) handler({ event, payload })
  }

  listening(event: string): number {
    return this.handlers.get(event)?.size ?? 0
  }

  callsOf(command: string): Array<Record<string, unknown>> {
    return this.calls.filter((c) => c.command === command).map((c) => c.args)
  }

  storage?: FakePageStorage

  // Offers the companion's storage, holding these items.
  withStorage(items: Record<string, string> = {}): this {
    this.storage = new FakePageStorage(items)
    return this
  }

  install(): this {
    window.__VELMORA__ = this
    return this
  }
}

export function removeBridge(): void {
  delete window.__VELMORA__
}

// Lets pending promise chains run.
export async function settle(rounds = 10): Promise<void> {
  for (let i = 0; i < rounds; i++) await new Promise((resolve) => setTimeout(resolve, 0))
}

// The companion's side of the page's storage: its items, every write as
// received, and a switch that makes the next load or writes fail.
export class FakePageStorage implements PageStorageBridge {
  writes: PageStorageChanges[] = []
  failLoad: string | null = null
  failWrites: string | null = null
  // While set, writes wait for release().
  private held: Array<() => void> | null = null

  constructor(public items: Record<string, string>) {}

  async load(): Promise<unknown> {
    if (this.failLoad) throw this.failLoad
    return { ...this.items }
  }

  async write(changes: PageStorageChanges): Promise<void> {
    if (this.held) await new Promise<void>((resolve) => this.held!.push(resolve))
    if (this.failWrites) throw this.failWrites
    // As the companion refuses a write whose expectations another write broke.
    for (const [key, text] of Object.entries(changes.expect ?? {})) {
      if ((this.items[key] ?? null) !== text) throw 'the page storage changed meanwhile'
    }
    this.writes.push(JSON.parse(JSON.stringify(changes)) as PageStorageChanges)
    for (const key of changes.remove ?? []) delete this.items[key]
    Object.assign(this.items, changes.set ?? {})
  }

  hold(): void {
    this.held = []
  }

  release(): void {
    const waiting = this.held ?? []
    this.held = null
    for (const resolve of waiting) resolve()
  }
}
