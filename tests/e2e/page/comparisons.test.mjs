// Scenario comparison, driver sensitivity with its tornado, loan-tenor sensitivity with its chart.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, openTab, screenshot, setField, cardText, cardChanges } from './harness.mjs';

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
  // Each preset says what it changes in the case: the optimistic one's EPC
  // price is dearer than the default, which is why it can fall below the base.
  const sets = await page.locator('[data-compare="scenarios"] tbody tr .preset-sets').allTextContents();
  assert.equal(sets.length, 2, sets.join(' | '));
  assert.match(sets[1], /^改为：.*1620 h.*0\.4 元\/kWh.*3\.1353 元\/W/, sets[1]);
  await screenshot(page, 'scenarios-1460x940');
  // The scenario field says what choosing a preset writes.
  const note = await page.textContent('.field[data-key="scenario"] .f-note');
  assert.match(note, /所有输入恢复默认值/, note);
});

test('the driver sensitivity draws a table and a tornado of IRR and NPV', async () => {
  const { page } = app;
  await openTab(page, 'sensitivity');
  await page.waitForSelector('[data-compare="sensitivity"] tbody tr', { timeout: 60000 });
  const all = await page.locator('[data-compare="sensitivity"] tbody tr').count();
  assert.ok(all >= 5 && all <= 12, `${all} drivers`);
  // A driver that moves nothing has a row that says so and no bar.
  const rows = await page.locator('[data-compare="sensitivity"] tbody tr:not(.no-effect)').count();
  const irr = await chartOf(page, 'chart-tornado');
  assert.equal(irr.labels.length, rows);
  assert.deepEqual(irr.sets, [rows, rows]);
  await screenshot(page, 'sensitivity-1460x940');
  await page.click('#tornado-metric [data-metric="npv"]');
  const npv = await chartOf(page, 'chart-tornado');
  assert.equal(npv.labels.length, rows);
});

test('the sensitivity table follows the tornado, shows bases in form units and marks drivers without effect', async () => {
  const { page } = app;
  await openTab(page, 'sensitivity');
  await page.waitForSelector('[data-compare="sensitivity"] tbody tr', { timeout: 60000 });
  const tableOrder = () => page.$$eval('[data-compare="sensitivity"] tbody tr:not(.no-effect) th',
    (cells) => cells.map((c) => c.querySelector('.t-main').textContent.trim()));
  const chartOrder = () => page.evaluate(() => window.Chart.getChart(document.getElementById('chart-tornado'))
    .data.labels.map((l) => l.split(' · ')[0]));
  for (const metric of ['irr', 'npv']) {
    await page.click(`#tornado-metric [data-metric="${metric}"]`);
    assert.deepEqual(await tableOrder(), await chartOrder(), metric);
  }
  // Under the default O&M basis (investment × rate) the itemised costs move nothing: said so, with the reason, last.
  const inert = await page.$$eval('[data-compare="sensitivity"] tbody tr.no-effect',
    (rows) => rows.map((r) => ({ key: r.dataset.key, text: r.querySelector('.reason').textContent, last: !r.nextElementSibling || r.nextElementSibling.classList.contains('no-effect') })));
  // With tax-exclusive tariffs the VAT rate moves nothing either.
  assert.deepEqual(inert.map((r) => r.key).sort(), ['avg_salary', 'land_rent_usd', 'other_cost_rate', 'vat_rate']);
  for (const r of inert) {
    assert.match(r.text, /无影响/);
    assert.match(r.text, r.key === 'vat_rate' ? /电价不含税/ : /投资额×比例/);
    assert.ok(r.last, `${r.key} comes after the drivers that matter`);
  }
  // The debt rate reads as the form writes it: 7 %, not 0.07.
  const rate = await page.textContent('[data-compare="sensitivity"] tr[data-key="debt_rate"] td.muted');
  assert.equal(rate.trim(), '7%');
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

test('without debt the sensitivities show an infinite DSCR as ∞, apart from a missing value', async () => {
  const { page } = app;
  const before = await cardText(page, 'min_dscr');
  await setField(page, 'debt_ratio', '0');
  await cardChanges(page, 'min_dscr', before);
  await openTab(page, 'term');
  await page.waitForFunction(() => {
    const cells = [...document.querySelectorAll('[data-compare="term"] tbody tr td:nth-child(6)')];
    return cells.length === 7 && cells.every((c) => c.textContent.trim() === '∞');
  }, null, { timeout: 30000 });
  assert.match(await page.textContent('#term-table .dscr-note'), /∞.*—/);
  await openTab(page, 'sensitivity');
  await page.waitForFunction(() => {
    const rows = [...document.querySelectorAll('[data-compare="sensitivity"] tbody tr:not(.no-effect)')];
    return rows.length > 0 && rows.every((r) => [...r.querySelectorAll('td.num')].slice(-3).every((c) => c.textContent.trim() === '∞'));
  }, null, { timeout: 60000 });
  assert.match(await page.textContent('#sens-table .dscr-note'), /∞.*—/);
  await screenshot(page, 'sensitivity-no-debt-1460x940');
  assert.deepEqual(app.problems, []);
});
