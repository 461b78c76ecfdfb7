// A changed field recomputes: cards and tables follow, and texts stay text.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, setField, cardText, cardChanges, openTab } from './harness.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app.stop(); });

test('a higher tariff raises the project IRR and the revenue in the P&L', async () => {
  const { page } = app;
  const irr = await cardText(page, 'project_irr');
  await openTab(page, 'annual');
  const revenueCell = '.annual-table tbody tr:not(.constr) td:nth-child(4)'; // after project, calendar and operating year
  const revenue = (await page.locator(revenueCell).first().textContent()).trim();
  const tariff = Number(await page.inputValue('#f-benchmark_tariff'));
  await setField(page, 'benchmark_tariff', String(tariff * 1.2));
  const after = await cardChanges(page, 'project_irr', irr);
  assert.ok(parseFloat(after) > parseFloat(irr), `${after} > ${irr}`);
  await page.waitForFunction(([sel, before]) => document.querySelector(sel).textContent.trim() !== before, [revenueCell, revenue]);
  const newRevenue = (await page.locator(revenueCell).first().textContent()).trim();
  assert.ok(parseFloat(newRevenue.replace(/,/g, '')) > parseFloat(revenue.replace(/,/g, '')));
  assert.equal(await page.isVisible('#dirty-mark'), true, 'the form is marked unsaved');
});

test('markup in a project name is shown as text', async () => {
  const { page } = app;
  const name = '<img src=x onerror="window.hacked=1"><b>X</b>&amp;';
  await setField(page, 'project_name', name);
  await openTab(page, 'decision');
  await page.waitForFunction((n) => {
    const banner = document.querySelector('.dt-banner td');
    return banner && banner.textContent.includes(n);
  }, name, { timeout: 30000 });
  assert.equal(await page.locator('#decision img, #decision b').count(), 0);
  assert.equal(await page.evaluate(() => window.hacked), undefined);
});
