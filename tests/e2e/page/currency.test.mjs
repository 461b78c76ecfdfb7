// Display currency: every money figure of every view in the chosen currency at
// the rate the note names, inputs kept in yuan, and yuan (said plainly) when no
// rate for the currency is known.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { startApp, setField, cardText, cardChanges, openTab } from './harness.mjs';

// The exchange-rate service on a loopback port: dollars and euros, no yen.
const RATES = { USD: 1, CNY: 7.2, EUR: 0.9 };
let fx;
let fxDown = false;
let app;
before(async () => {
  fx = createServer((request, response) => {
    if (fxDown) { response.statusCode = 500; response.end(); return; }
    response.setHeader('content-type', 'application/json');
    response.end(JSON.stringify({ result: 'success', base_code: 'USD', rates: RATES }));
  });
  await new Promise((done) => fx.listen(0, '127.0.0.1', done));
  process.env.TREVNA_FX_BASE = `http://127.0.0.1:${fx.address().port}`;
  app = await startApp();
});
after(async () => {
  await app.stop();
  fx.close();
});

const number = (text) => parseFloat(String(text).replace(/,/g, ''));
const decimals = (text) => (/\.(\d+)/.exec(String(text)) || ['', ''])[1].length;

// A converted figure agrees with the yuan figure ÷ rate up to the rounding of both texts.
function assertConverted(yuanText, shownText, rate, what) {
  const expected = number(yuanText) / rate;
  const slack = 0.5 * 10 ** -decimals(shownText) + (0.5 * 10 ** -decimals(yuanText)) / rate + 1e-9;
  assert.ok(Math.abs(number(shownText) - expected) <= slack, `${what}: ${shownText} shown, ${yuanText} ÷ ${rate} = ${expected}`);
}

// One money figure of each view, as text.
async function sample(page) {
  const out = {};
  await openTab(page, 'overview');
  out.card = await cardText(page, 'total_investment');
  out.lcoeCard = await cardText(page, 'lcoe');
  out.summary = /[-\d,.]+/.exec(await page.textContent('#summary tr:nth-child(4) td'))[0];
  out.firstYear = await page.textContent('#first-year td.num');
  out.chart = String(await page.evaluate(() => {
    const chart = window.Chart.getChart(document.querySelector('#chart-revenue'));
    return chart.data.datasets[0].data.find((v) => v);
  }));
  await openTab(page, 'lcoe');
  out.lcoeInvestment = await page.textContent('#lcoe tbody tr:first-child td:nth-child(2)');
  out.lcoe = await page.textContent('#lcoe tbody tr:last-child td:nth-child(2)');
  await openTab(page, 'scenarios');
  const npv = '[data-compare="scenarios"] tbody tr:first-child td:nth-of-type(3)';
  await comparisonDrawn(page, 'cmp-scenarios', npv);
  out.scenarioNpv = await page.textContent(npv);
  await openTab(page, 'sensitivity');
  const sensNpv = '[data-compare="sensitivity"] tbody tr:first-child td:nth-of-type(9)';
  await comparisonDrawn(page, 'cmp-sensitivity', sensNpv);
  out.sensitivityNpv = await page.textContent(sensNpv);
  await openTab(page, 'overview');
  return out;
}

// Waits until a comparison of the current form is drawn (its body is marked
// stale while it runs).
async function comparisonDrawn(page, id, cell) {
  await page.waitForFunction(([bodyId, selector]) => {
    const body = document.getElementById(bodyId);
    return body && !body.classList.contains('stale') && document.querySelector(selector);
  }, [id, cell], { timeout: 90000 });
}

test('USD: each view shows the yuan figure ÷ the rate, the note names it, inputs stay in yuan', async () => {
  const { page } = app;
  const yuan = await sample(page);
  const irr = await cardText(page, 'project_irr');
  const units = () => page.$$eval('#param-form .f-unit', (nodes) => nodes.map((n) => n.textContent));
  const yuanUnits = await units();

  await setField(page, 'display_ccy', '美元 USD');
  await cardChanges(page, 'total_investment', yuan.card);
  await page.waitForSelector('#fx-note [data-fx-source="live"]', { timeout: 20000 });
  assert.match(await page.textContent('#fx-note'), /1 USD = 7\.2000 CNY · \S+ \d{4}-\d\d-\d\d \d\d:\d\d/);
  const usd = await sample(page);
  for (const key of Object.keys(yuan)) assertConverted(yuan[key], usd[key], 7.2, key);
  assert.equal(await cardText(page, 'project_irr'), irr, 'rates are not converted');

  // Unit lines name the display currency; inputs keep the yuan they are read in.
  assert.match(await page.textContent('[data-card="total_investment"] .c-unit'), /万美元/);
  assert.match(await page.textContent('#first-year .table-note'), /万美元/);
  await openTab(page, 'annual');
  assert.match(await page.textContent('.table-meta'), /万美元/);
  await openTab(page, 'lcoe');
  assert.match(await page.textContent('#lcoe tbody tr:last-child'), /美元\/kWh/);
  await openTab(page, 'scenarios');
  assert.match(await page.textContent('[data-compare="scenarios"] thead'), /万美元/);
  assert.match(await page.textContent('.field[data-key="benchmark_tariff"] .f-unit'), /元\/kWh/);
  assert.ok(yuanUnits.some((u) => u.includes('万元')), 'money inputs show yuan units');
  assert.deepEqual(await units(), yuanUnits, 'input units do not follow the display currency');
  await openTab(page, 'overview');

  // A refresh the service does not answer says so and keeps the rate in use.
  fxDown = true;
  await page.click('#fx-refresh');
  await page.waitForSelector('.toast.error', { timeout: 20000 });
  assert.match(await page.textContent('.toast.error'), /汇率未能刷新，仍使用此前的汇率。/);
  await page.waitForSelector('#fx-note [data-fx-source="live"]', { timeout: 20000 });
  assert.match(await page.textContent('#fx-note'), /1 USD = 7\.2000 CNY/);
  fxDown = false;
});

test('JPY: without a rate the figures stay in yuan and say so; my rate converts them', async () => {
  const { page } = app;
  await setField(page, 'display_ccy', '人民币 CNY');
  await page.waitForSelector('#fx-note', { state: 'hidden', timeout: 20000 });
  const cny = await cardText(page, 'total_investment');

  await setField(page, 'display_ccy', '日元 JPY');
  await page.waitForSelector('#fx-note [data-fx-source="none"]', { timeout: 20000 });
  assert.match(await page.textContent('#fx-note'), /JPY/);
  assert.equal(await cardText(page, 'total_investment'), cny, 'still yuan');
  assert.match(await page.textContent('[data-card="total_investment"] .c-unit'), /万元/);

  await setField(page, 'fx_user_rate', '0.05');
  const jpy = await cardChanges(page, 'total_investment', cny);
  assertConverted(cny, jpy, 0.05, 'total investment');
  assert.match(await page.textContent('[data-card="total_investment"] .c-unit'), /万日元/);
  await page.waitForSelector('#fx-note [data-fx-source="user"]', { timeout: 20000 });
  assert.match(await page.textContent('#fx-note'), /1 JPY = 0\.050000 CNY · 我的汇率/);
});

test('my rate stays with its currency: away to another currency and back brings it again, and saved values keep it', async () => {
  const { page } = app;
  await setField(page, 'display_ccy', '日元 JPY');
  await setField(page, 'fx_user_rate', '0.05');
  await setField(page, 'display_ccy', '欧元 EUR');
  assert.equal(await page.inputValue('#f-fx_user_rate'), '', 'euros have no rate of mine');
  await setField(page, 'display_ccy', '日元 JPY');
  assert.equal(await page.inputValue('#f-fx_user_rate'), '0.05');
  const saved = await page.evaluate(async () => (await import('/js/values.js')).savedValues());
  assert.deepEqual(saved.fx_user_rates, { JPY: '0.05' });
  await setField(page, 'fx_user_rate', '');
  await setField(page, 'display_ccy', '人民币 CNY');
});
