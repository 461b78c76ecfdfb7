// Start: schema, defaults and the first compute; every view draws from the payload.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, screenshot, openTab, SIZES } from './harness.mjs';

let app;
before(async () => { app = await startApp(SIZES.large); });
after(async () => { await app.stop(); });

test('the form has the eleven groups and the first compute fills cards and tables', async () => {
  const { page } = app;
  assert.equal(await page.locator('details.group').count(), 11);
  assert.equal(await page.locator('.card').count(), 19);
  assert.equal(await page.locator('.card-group').count(), 4);
  assert.match(await page.textContent('#compute-status'), /\d+ ms|\d+\.\d+ s/);
  assert.ok(Number(await page.locator('.derived-row').count()) > 0);
  await screenshot(page, 'overview-1460x940');

  await openTab(page, 'annual');
  assert.equal(await page.locator('#annual-nav [data-annual]').count(), 12);
  const rows = await page.locator('.annual-table tbody tr').count();
  const construct = Number(await page.inputValue('#f-construct_period'));
  const operate = Number(await page.inputValue('#f-oper_period'));
  assert.equal(rows, construct + operate, 'one row per project year');
  assert.equal(await page.locator('.annual-table tbody tr.constr').count(), construct, 'construction years are marked');
  await screenshot(page, 'annual-1460x940');

  for (const [tab, selector] of [['decision', '.decision-table'], ['lcoe', '.def-table'], ['wacc', '.matrix-table'], ['glossary', '.glossary-table']]) {
    await openTab(page, tab);
    await page.waitForSelector(`#tab-${tab} ${selector}`);
    await screenshot(page, `${tab}-1460x940`);
  }
  assert.equal(await page.locator('#tab-glossary .struct:not(.definitions) tbody tr').count(), 34);
  assert.equal(await page.locator('#tab-glossary .definitions tbody tr').count(), 124, 'the table of definitions follows the terms');
  assert.ok(await page.locator('#tab-wacc .matrix-table td.star').count() >= 1, 'the current basis is starred');
  assert.deepEqual(app.problems, []);
});

test('the page is usable at the minimum window size', async () => {
  const { page } = app;
  await page.setViewportSize(SIZES.small);
  await openTab(page, 'overview');
  await screenshot(page, 'overview-1180x720');
  const overflow = await page.evaluate(() => document.documentElement.scrollWidth > window.innerWidth);
  assert.equal(overflow, false, 'no horizontal page scroll');
  await openTab(page, 'annual');
  await screenshot(page, 'annual-1180x720');
  await openTab(page, 'decision');
  await screenshot(page, 'decision-1180x720');
});

test('tabs, fields and dialogs are reachable from the keyboard', async () => {
  const { page } = app;
  await page.setViewportSize(SIZES.large);
  await page.focus('[data-tab="overview"]');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.getAttribute('[data-tab="annual"]', 'aria-selected'), 'true');
  assert.equal(await page.evaluate(() => document.activeElement.dataset.tab), 'annual');
  await page.focus('#f-debt_rate');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'f-debt_tenor');
  // The dialog opens once the back end has listed the extra sheets it can write.
  await page.keyboard.press('Control+e');
  await page.waitForSelector('#export-dialog', { state: 'visible', timeout: 10000 });
  await page.keyboard.press('Escape');
  assert.equal(await page.isVisible('#export-dialog'), false);
});
