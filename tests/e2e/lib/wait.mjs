// Waiting for what the companion does, and the prerequisites of tests.
import assert from 'node:assert/strict';
import { setTimeout as sleep } from 'node:timers/promises';

// Polls `fn` until it returns a truthy value; `what` names the condition in
// the failure.
export async function eventually(fn, { timeoutMs = 5000, intervalMs = 25, what = 'condition' } = {}) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    last = await fn();
    if (last) return last;
    await sleep(intervalMs);
  }
  throw new Error(`${what} not met in time (last: ${JSON.stringify(last)})`);
}

// Something that some tests need (a built dashboard, root): without it they
// are skipped, except under CI, where they run and fail on it.
// test(name, need.options, async () => { need.check(); … })
export function prerequisite(present, missing) {
  return {
    options: present || process.env.CI === 'true' ? {} : { skip: missing },
    check: () => assert.ok(present, missing),
  };
}
