// Scenario comparison, driver sensitivity with its tornado, loan-tenor sensitivity with its chart.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, openTab, screenshot } from './harness.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app.stop(); });

const chartOf = (page, id) => page.evaluate((canvasId) => {
  const chart = window.Chart && window.Chart.getChart(document.getElementById(canvasId));
  return chart ? { labels: chart.data.labels || [], sets: chart.data.datasets.map((d) => d.data.length) } : null;
}, id);

test('three scenarios side by side', async () => {
  const { page } = app;
  await openTab(page, 'scenarios');
  await page.waitForSelector('[data-compare="scenarios"] tbody tr', { timeout: 30000 });
  assert.equal(await page.locator('[data-compare="scenarios"] tbody tr').count(), 3);
  assert.equal(await page.locator('[data-compare="scenarios"] tbody tr.current').count(), 1);
  await screenshot(page, 'scenarios-1460x940');
});

test('the driver sensitivity draws a table and a tornado of IRR and NPV', async () => {
  const { page } = app;
  await openTab(page, 'sensitivity');
  await page.waitForSelector('[data-compare="sensitivity"] tbody tr', { timeout: 60000 });
  const rows = await page.locator('[data-compare="sensitivity"] tbody tr').count();
  assert.ok(rows >= 5 && rows <= 12, `${rows} drivers`);
  const irr = await chartOf(page, 'chart-tornado');
  assert.equal(irr.labels.length, rows);
  assert.deepEqual(irr.sets, [rows, rows]);
  await screenshot(page, 'sensitivity-1460x940');
  await page.click('#tornado-metric [data-metric="npv"]');
  const npv = await chartOf(page, 'chart-tornado');
  assert.equal(npv.labels.length, rows);
});

test('the loan-tenor sensitivity has seven tenors in a table and a line chart', async () => {
  const { page } = app;
  await openTab(page, 'term');
  await page.waitForSelector('[data-compare="term"] tbody tr', { timeout: 30000 });
  const tenors = await page.locator('[data-compare="term"] tbody th').allTextContents();
  assert.deepEqual(tenors.map((t) => t.trim()), ['5', '8', '10', '12', '15', '18', '20']);
  const chart = await chartOf(page, 'chart-term');
  assert.deepEqual(chart.sets, [7, 7, 7, 7, 7]);
  await screenshot(page, 'term-1460x940');
});
