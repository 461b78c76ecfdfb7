// The decision table's page-side balance: the "Others" row absorbs what the
// priced items leave of the total investment.
import { test } from 'node:test';
import assert from 'node:assert/strict';

// decision.js draws into the DOM; its solver needs none.
globalThis.CSS = { escape: (s) => s };
const { solve } = await import('../../../web/js/decision.js');

const items = [
  { key: '2a', sec: 2, unit: 'W', amount: 1000 },
  { key: '3a', sec: 3, unit: 'W', amount: 250 },
  { key: '4a', sec: 4, unit: 'W', amount: 20000 },
  { key: '4q', sec: 4, unit: 'Wh', amount: 6000 },
  { key: '4r', sec: 4, unit: 'W', amount: 0, role: 'adj' },
];

test('unedited prices leave a zero final balance', () => {
  const r = solve(items, 40000, 125, 60, {});
  assert.equal(r.amounts['4r'], 40000 - 1000 - 250 - 26000);
  assert.equal(r.s4, 40000 - 1250);
  assert.equal(r.b3, 0);
  assert.equal(r.b1, 39000);
  assert.equal(r.b2, 38750);
});

test('an edited price moves its amount and the balancing row by the opposite amount', () => {
  const base = solve(items, 40000, 125, 60, {});
  const r = solve(items, 40000, 125, 60, { '4a': 1.7 });
  assert.equal(r.amounts['4a'], 1.7 * 125 * 100);
  assert.ok(Math.abs(r.amounts['4r'] - (base.amounts['4r'] - (1.7 * 12500 - 20000))) < 1e-9);
  assert.equal(r.s4, base.s4);
  assert.ok(Math.abs(r.b3) < 1e-9);
  // A storage price is per Wh of storage energy.
  assert.equal(solve(items, 40000, 125, 60, { '4q': 1 }).amounts['4q'], 1 * 60 * 100);
  // An edited section-2 price changes the balances before the EPC section.
  const s2 = solve(items, 40000, 125, 60, { '2a': 0.1 });
  assert.equal(s2.b1, 40000 - 1250);
  assert.ok(Math.abs(s2.b3) < 1e-9);
});
