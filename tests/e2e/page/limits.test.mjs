// Range rules at the field: an out-of-range value is outlined with its message
// in the interface language, the banner links to it, saving and exporting are
// refused while it stands, and fixing the value clears everything.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, setField, cardText, cardChanges, screenshot } from './harness.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app.stop(); });

const tenorError = '.field[data-key="debt_tenor"] .f-error';

async function fieldMessage(page) {
  await page.waitForSelector(`.field[data-key="debt_tenor"].invalid ${'.f-error'}:not([hidden])`, { timeout: 30000 });
  return (await page.textContent(`${tenorError} .t-main`)).trim();
}

test('English: the field names its label, the range and the value as typed; export is refused until fixed', async () => {
  const { page } = app;
  await setField(page, 'ui_lang', 'English 英语 (en)');
  await setField(page, 'ui_lang2', '无（单语言）');
  await page.waitForFunction(() => document.querySelector('[data-tab="overview"]').textContent.trim() === 'Overview');
  const irr = await cardText(page, 'project_irr');
  const equityIrr = await cardText(page, 'equity_irr');

  await setField(page, 'debt_tenor', '40');
  assert.equal(await fieldMessage(page), 'Debt Tenor (1–25 yr allowed): 40');
  assert.equal(await page.getAttribute('#f-debt_tenor', 'aria-invalid'), 'true');
  await page.waitForSelector('#error-banner:not([hidden]) .banner-list a', { timeout: 30000 });
  assert.equal((await page.textContent('#error-banner .banner-list a .t-main')).trim(), 'Debt Tenor (1–25 yr allowed): 40');
  assert.equal(await cardText(page, 'project_irr'), irr, 'the last result stays');
  await screenshot(page, 'limits-invalid-field-en');

  // The banner's link takes the user to the field.
  await page.focus('#f-debt_rate');
  await page.click('#error-banner .banner-list a');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'f-debt_tenor');

  // Export and save are refused and point at the field.
  await page.focus('#f-debt_rate');
  await page.click('#btn-export');
  await page.waitForSelector('.toast.error', { timeout: 10000 });
  assert.equal(await page.evaluate(() => document.getElementById('export-dialog').open), false);
  assert.match(await page.textContent('.toast.error'), /Debt Tenor \(1–25 yr allowed\): 40/);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'f-debt_tenor');

  await setField(page, 'debt_tenor', '12');
  await page.waitForSelector('#error-banner', { state: 'hidden', timeout: 30000 });
  assert.equal(await page.isVisible(tenorError), false);
  assert.equal(await page.getAttribute('#f-debt_tenor', 'aria-invalid'), null);
  await cardChanges(page, 'equity_irr', equityIrr);
  // The dialog opens once the back end has listed the extra sheets it can write.
  await page.click('#btn-export');
  await page.waitForSelector('#export-dialog', { state: 'visible', timeout: 10000 });
  await page.click('#export-dialog .dlg-close');
});

test('Russian: the same message in Russian, with the unusual-value warning kept apart from errors', async () => {
  const { page } = app;
  await setField(page, 'ui_lang', 'Русский 俄语 (ru)');
  await page.waitForFunction(() => document.documentElement.lang === 'ru');
  await setField(page, 'debt_tenor', '40');
  assert.equal(await fieldMessage(page), 'Срок кредита (допустимо 1–25 лет): 40');
  await setField(page, 'debt_tenor', '10');
  await page.waitForSelector('.field[data-key="debt_tenor"]:not(.invalid)', { timeout: 30000 });

  // A tariff far above practice warns, in its own style, and the result follows.
  const irr = await cardText(page, 'project_irr');
  await setField(page, 'benchmark_tariff', '2.5');
  await page.waitForSelector('.field[data-key="benchmark_tariff"].warned', { timeout: 30000 });
  await cardChanges(page, 'project_irr', irr);
  await page.waitForSelector('#error-banner.warn:not([hidden])', { timeout: 30000 });
  assert.match(await page.textContent('#error-banner .banner-list li.warning'), /вне обычного диапазона/);
  await screenshot(page, 'limits-warning-ru');
  await setField(page, 'benchmark_tariff', '0.4015');
  await page.waitForSelector('#error-banner', { state: 'hidden', timeout: 30000 });
});

test('a blank number field shows the default it computes with, and full-width or grouped digits are read', async () => {
  const { page } = app;
  await setField(page, 'ui_lang', 'English 英语 (en)');
  await page.waitForFunction(() => document.documentElement.lang === 'en');
  await setField(page, 'cap_dc_mw', '');
  assert.equal(await page.getAttribute('#f-cap_dc_mw', 'placeholder'), 'blank = default 125');
  for (const [key, text] of [['cap_dc_mw', '１,２５０'], ['debt_rate', '6.5%']]) {
    await setField(page, key, text);
    await page.waitForTimeout(700);
    await page.waitForFunction(() => !document.body.classList.contains('computing'));
    assert.equal(await page.isVisible(`.field[data-key="${key}"] .f-error`), false, text);
    assert.equal(await page.isVisible('#error-banner'), false, text);
  }
});
