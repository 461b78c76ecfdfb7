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

// The mark beside a changed card says whether the change is for the better,
// whichever way the figure moved.
test('change marks colour by merit: a lower LCOE is good, a longer payback bad', async () => {
  const { page } = app;
  await openTab(page, 'overview');
  const mark = (key) => page.$eval(`[data-card="${key}"] .c-delta`, (n) => ({
    text: n.textContent.trim(), cls: [...n.classList].filter((c) => c !== 'c-delta').sort().join(' '), color: getComputedStyle(n).color,
  }));
  const green = 'rgb(23, 128, 79)';
  const red = 'rgb(180, 70, 47)';

  // More hours: a lower LCOE and a shorter payback, both good.
  let lcoe = await cardText(page, 'lcoe');
  let payback = await cardText(page, 'project_payback');
  const hours = Number(await page.inputValue('#f-actual_gen_hours'));
  await setField(page, 'actual_gen_hours', String(Math.round(hours * 1.2)));
  lcoe = await cardChanges(page, 'lcoe', lcoe);
  payback = await cardChanges(page, 'project_payback', payback);
  assert.deepEqual(await mark('lcoe'), { text: (await mark('lcoe')).text, cls: 'down good', color: green });
  assert.match((await mark('lcoe')).text, /^▼ /);
  assert.equal((await mark('project_payback')).cls, 'down good');
  assert.equal((await mark('project_irr')).cls, 'good up');

  // A dearer station: a higher LCOE and a longer payback, both bad; the equity
  // needed follows the investment and is neither.
  const price = Number(await page.inputValue('#f-epc_price_station'));
  await setField(page, 'epc_price_station', String(price * 1.3));
  await cardChanges(page, 'lcoe', lcoe);
  await cardChanges(page, 'project_payback', payback);
  assert.deepEqual(await mark('project_payback'), { text: (await mark('project_payback')).text, cls: 'bad up', color: red });
  assert.match((await mark('project_payback')).text, /^▲ /);
  assert.equal((await mark('lcoe')).cls, 'bad up');
  assert.equal((await mark('total_investment')).cls, 'bad up');
  assert.equal((await mark('equity_total')).cls, 'neutral up');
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
