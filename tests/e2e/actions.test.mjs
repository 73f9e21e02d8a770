// Test presses from the dashboard (execute_button_action): success, and the
// three reports of a failure (standard error, "action-error", a toast to
// every pad).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { eventually, withCompanion } from './lib/companion.mjs';

const button = (extra) => ({ id: 'b7', label: 'Test', backgroundColor: '#123456', actionType: 'shortcut', ...extra });

test('a failing test press is reported three ways', async () => {
  await withCompanion(async ({ c, events, connect }) => {
    const pad = await connect({ greeting: true });
    const r = await c.ipc('execute_button_action', { button: button({ actionType: 'board' }) });
    assert.deepEqual(r.body, { err: 'natv.boardMissingId|' });
    const expected = { buttonId: 'b7', kind: 'error', error: 'natv.boardMissingId|' };
    const event = await eventually(() => events.find((e) => e.event === 'action-error'));
    assert.deepEqual(event.payload, expected);
    // The event is a record in field order; the toast, like every hub message, in key order.
    assert.deepEqual(Object.keys(event.payload), ['buttonId', 'kind', 'error']);
    const toast = await eventually(() => pad.messages.find((m) => m.type === 'toast'));
    assert.deepEqual(toast.payload, expected);
    assert.deepEqual(Object.keys(toast.payload), ['buttonId', 'error', 'kind']);
    await eventually(() => c.stderr.includes('Action failed (board): natv.boardMissingId|\n'));
    await pad.close();
  }, { listen: true });
});

test('a succeeding test press answers null and reports nothing', async () => {
  await withCompanion(async ({ c, events, settleEvents }) => {
    const r = await c.ipc('execute_button_action', { button: button({ shortcutValue: 'Ctrl+Shift+K' }) });
    assert.deepEqual(r.body, { ok: null });
    // A display-only button runs nothing, so its missing shortcut is no failure.
    const display = await c.ipc('execute_button_action', { button: button({ buttonKind: 'clock' }) });
    assert.deepEqual(display.body, { ok: null });
    await settleEvents();
    assert.equal(events.filter((e) => e.event === 'action-error').length, 0);
    assert.ok(!c.stderr.includes('Action failed (shortcut)'));
  }, { listen: true });
});

test('a malformed button is refused before anything runs', async () => {
  await withCompanion(async ({ c }) => {
    const r = await c.ipc('execute_button_action', { button: { id: 'b7', label: 'x' } });
    assert.match(r.body.err, /^invalid args `button` for command `execute_button_action`: missing field `backgroundColor`/);
  });
});
