// The decision table: an edited price moves its amount and the back-solved
// "Others" row so that the final balance stays zero.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, openTab, screenshot } from './harness.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app.stop(); });

const num = (text) => parseFloat(String(text).replace(/,/g, ''));

test('the balancing row follows an edited price', async () => {
  const { page } = app;
  await openTab(page, 'decision');
  await page.waitForSelector('.decision-table tr.dt-item.adj');
  const dc = Number(await page.inputValue('#f-cap_dc_mw'));
  const priceInput = page.locator('tr.dt-item[data-key="4a"] input.dt-num');
  const amount = page.locator('tr.dt-item[data-key="4a"] [data-amount]');
  const adj = page.locator('tr.dt-item.adj [data-amount]');
  const s4 = page.locator('[data-sub="s4"]');
  const before = { price: Number(await priceInput.inputValue()), amount: num(await amount.textContent()),
    adj: num(await adj.textContent()), s4: num(await s4.textContent()) };

  await priceInput.fill(String(before.price + 0.1));
  const delta = 0.1 * dc * 100;
  assert.ok(Math.abs(num(await amount.textContent()) - (before.amount + delta)) < 0.11);
  assert.ok(Math.abs(num(await adj.textContent()) - (before.adj - delta)) < 0.11);
  assert.equal(num(await s4.textContent()), before.s4, 'the EPC subtotal still closes the balance');
  assert.equal((await page.textContent('[data-bal="b3"]')).trim(), '0.0');
  await screenshot(page, 'decision-edited-1460x940');

  await page.click('#dt-reset');
  assert.equal(num(await page.locator('tr.dt-item.adj [data-amount]').textContent()), before.adj);
});

test('decision-table edits survive a reload and travel in the saved project', async () => {
  const { page } = app;
  await openTab(page, 'decision');
  const priceInput = page.locator('tr.dt-item[data-key="4a"] input.dt-num');
  await priceInput.fill('1.234');
  // The autosave runs shortly after the edit; the reload restores it.
  await page.waitForTimeout(1500);
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
  await openTab(page, 'decision');
  await page.waitForSelector('tr.dt-item[data-key="4a"] input.dt-num');
  assert.equal(await page.inputValue('tr.dt-item[data-key="4a"] input.dt-num'), '1.234');

  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#btn-save-as')]);
  const text = await (await download.createReadStream()).toArray().then((parts) => Buffer.concat(parts).toString('utf8'));
  const saved = JSON.parse(text);
  assert.equal(saved.values.decision_edits['决策信息模版|4a|price'] ?? Object.values(saved.values.decision_edits)[0], '1.234');
  await page.click('#dt-reset');
});
