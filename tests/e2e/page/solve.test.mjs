// The Solve panel: a one-click question, the answer with the solved case,
// "apply to the form", a question without an answer; and the note on a loan
// sculpted to a DSCR.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, openTab, setField, cardText, cardChanges, screenshot } from './harness.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app.stop(); });

test('the break-even tariff is found and applied to the form', async () => {
  const { page } = app;
  await openTab(page, 'solve');
  // Fields that do not change the model are no drivers.
  const drivers = await page.$$eval('.solve-form select[name="driver"] option', (options) => options.map((o) => o.value));
  assert.ok(drivers.includes('benchmark_tariff') && drivers.includes('debt_ratio'), drivers.join(' '));
  for (const key of ['fx_user_rate', 'wacc_dscr']) assert.ok(!drivers.includes(key), key);
  await page.click('[data-question="breakeven"]');
  await page.waitForSelector('.solve-answer', { timeout: 30000 });
  const text = await page.getAttribute('.solve-x', 'data-form-text');
  const tariff = Number(text);
  assert.ok(tariff > 0.1 && tariff < 1, text);
  assert.ok(Number(await page.textContent('.solve-runs')) > 1);
  const npv = (await page.textContent('.solve-metrics tr[data-key="project_npv"] td')).trim();
  assert.match(npv, /^-?0 /, npv);  // 0 in 万元, perhaps with the sign of a rounding error
  await screenshot(page, 'solve-1460x940');

  const before = await cardText(page, 'project_npv');
  await page.click('[data-apply]');
  assert.equal(await page.inputValue('#f-benchmark_tariff'), text);
  const after = await cardChanges(page, 'project_npv', before);
  assert.match(after.trim(), /^-?0$/, after);
});

test('a target out of reach says so in the interface language', async () => {
  const { page } = app;
  await openTab(page, 'solve');
  await page.selectOption('.solve-form select[name="target"]', 'project_irr');
  await page.fill('.solve-form input[name="value"]', '90');
  await page.selectOption('.solve-form select[name="driver"]', 'debt_rate');
  await page.click('[data-solve]');
  await page.waitForSelector('.solve-error[data-code="solve.no_bracket"]', { timeout: 30000 });
  const message = await page.textContent('.solve-error');
  assert.match(message, /在 0% 至 100% 之间，没有任何「债务利率」取值能使「全投资 IRR（税后）」等于 90\.00%/);

  // In English (alone), the same answer in English.
  await setField(page, 'ui_lang', 'English 英语 (en)');
  await setField(page, 'ui_lang2', '无（单语言）');
  await openTab(page, 'solve');
  await page.selectOption('.solve-form select[name="target"]', 'project_irr');
  await page.fill('.solve-form input[name="value"]', '90');
  await page.selectOption('.solve-form select[name="driver"]', 'debt_rate');
  await page.click('[data-solve]');
  await page.waitForSelector('.solve-error[data-code="solve.no_bracket"]', { timeout: 30000 });
  assert.match(await page.textContent('.solve-error'), /^No value of Debt Rate between 0% and 100% gives Project IRR \(after tax\) = 90\.00%; it ranges from \S+% to \S+%$/);
  await setField(page, 'ui_lang', '中文 (zh)');
  await setField(page, 'ui_lang2', 'English 英语 (en)');
});

test('a sculpted loan says whether the target DSCR or the gearing cap holds', async () => {
  const { page } = app;
  await openTab(page, 'overview');
  await setField(page, 'debt_ratio', '90');
  await page.selectOption('#f-repay_method', '按目标DSCR雕塑');
  await page.waitForSelector('#sculpt-note:not([hidden]) .sculpt-text', { timeout: 30000 });
  assert.equal(await page.getAttribute('.sculpt-text', 'data-code'), 'sculpt.dscr');
  assert.equal(await page.isVisible('#f-sculpt_dscr'), true);
  await setField(page, 'debt_ratio', '20');
  await page.waitForSelector('.sculpt-text[data-code="sculpt.gearing"]', { timeout: 30000 });
  await screenshot(page, 'sculpt-note-1460x940');
});
