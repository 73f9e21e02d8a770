import type { NativeBridge, NativeEvent } from '../src/native/bridge'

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
