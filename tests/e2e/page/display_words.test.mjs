// A dollar screen says dollars: in English and in Russian, with results shown
// in US dollars at the user's own rate, no view, note or dialog names yuan or
// 万 where a result is shown. Inputs stay in the model's yuan and say so (the
// form, the sensitivity's base values, the inputs that differ between cases,
// what each preset sets),
// as does the cost of capital, which has a currency of its own.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, setField, openTab } from './harness.mjs';

for (const name of ['TREVNA_FRED_BASE', 'TREVNA_DATALIB_BASE', 'TREVNA_RELAY_RAW', 'TREVNA_RELAY_CORS', 'TREVNA_RELAY_READER', 'TREVNA_FX_BASE']) {
  process.env[name] ??= 'http://127.0.0.1:9';
}

const LANGUAGES = { en: 'English 英语 (en)', ru: 'Русский 俄语 (ru)' };
const TABS = ['overview', 'annual', 'decision', 'lcoe', 'glossary', 'scenarios', 'sensitivity', 'term'];
const YUAN = /万|元|美元|CNY|RMB/;

let app;
before(async () => { app = await startApp(); });
after(async () => { await app.stop(); });

// Visible texts outside the places that show inputs or the cost of capital.
function resultTexts() {
  const inputs = ['#param-form', '#fx-note', '#tab-wacc', '.sens-table td.muted', '[data-compare="cases-inputs"]', '.preset-sets',
    '#risk-settings', '.solve-form', '.solve-x', '.export-ccy', 'option', 'select', 'script', 'style', 'template'].join(', ');
  const shown = (el) => el.getClientRects().length > 0 && el.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true });
  const out = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    const el = n.parentElement;
    const text = n.nodeValue.trim();
    if (text && el && !el.closest(inputs) && shown(el)) out.push(`${el.closest('[id]')?.id || el.tagName}: ${text}`);
  }
  return out;
}

async function settle(page) {
  await page.waitForFunction(() => !document.querySelector('#compute-status.busy'), null, { timeout: 30000 });
}

for (const [code, label] of Object.entries(LANGUAGES)) {
  test(`${code}: results in dollars name dollars everywhere`, async () => {
    const { page } = app;
    await setField(page, 'ui_lang2', '无（单语言）');
    await setField(page, 'ui_lang', label);
    await page.waitForFunction((want) => document.documentElement.lang === want, code, { timeout: 30000 });
    await setField(page, 'display_ccy', '美元 USD');
    await setField(page, 'fx_user_rate', '7.2');
    await page.waitForFunction(() => /USD/.test(document.querySelector('[data-card="total_investment"] .c-unit')?.textContent || ''), null, { timeout: 30000 });
    await settle(page);
    await page.evaluate(() => document.querySelectorAll('#toasts > *').forEach((t) => t.remove()));
    const seen = [];
    const look = async (view) => { for (const t of await page.evaluate(resultTexts)) seen.push(`${view} ${t}`); };
    for (const tab of TABS) {
      await openTab(page, tab);
      await settle(page);
      await look(tab);
    }
    await openTab(page, 'risk');
    await page.waitForSelector('#tab-risk:not([hidden]) .risk-inputs tbody tr', { timeout: 30000 });
    await page.fill('.r-runs', '100');
    await page.evaluate(() => { document.getElementById('risk-result').innerHTML = ''; });
    await page.click('.r-run');
    await page.waitForSelector('[data-compare="risk"] tbody tr', { timeout: 30000 });
    await look('risk');
    await openTab(page, 'solve');
    await page.click('[data-question="breakeven"]');
    await page.waitForSelector('.solve-answer', { timeout: 30000 });
    await look('solve');
    await page.click('#btn-export');
    await page.waitForSelector('#export-dialog[open]', { timeout: 10000 });
    await look('export dialog');
    await page.keyboard.press('Escape');
    const wrong = seen.filter((t) => YUAN.test(t));
    assert.deepEqual(wrong, [], `${code}: yuan words where dollars are shown`);
    assert.ok(seen.some((t) => /USD/.test(t)), 'the figures name their dollars');
    await openTab(page, 'overview');
    await setField(page, 'fx_user_rate', '');
    await setField(page, 'display_ccy', '人民币 CNY');
    await setField(page, 'ui_lang', '中文 (zh)');
    await settle(page);
  });
}
