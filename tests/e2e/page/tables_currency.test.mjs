// The decision, LCOE and glossary tables in English and US dollars at the
// user's own rate: their words and units come from data, so no yuan word, no
// 万 and no Chinese currency word is left, and the dollars are named.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, setField, openTab, screenshot } from './harness.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app.stop(); });

// Every text of a tab, with the values of its inputs.
const tabText = (page, name) => page.evaluate((tab) => {
  const panel = document.getElementById('tab-' + tab);
  return [panel.textContent, ...[...panel.querySelectorAll('input')].map((i) => i.value)].join('\n');
}, name);

test('English and US dollars at my rate: the three tables name no yuan', async () => {
  const { page } = app;
  await setField(page, 'ui_lang', 'English 英语 (en)');
  await setField(page, 'ui_lang2', '无（单语言）');
  await setField(page, 'display_ccy', '美元 USD');
  await setField(page, 'fx_user_rate', '7.2');
  await page.waitForFunction(() => /USD/.test(document.querySelector('[data-card="total_investment"] .c-unit').textContent),
    null, { timeout: 30000 });
  for (const [tab, selector] of [['decision', '.decision-table'], ['lcoe', '.def-table'], ['glossary', '.glossary-table']]) {
    await openTab(page, tab);
    await page.waitForSelector(`#tab-${tab} ${selector}`);
    const text = await tabText(page, tab);
    for (const word of ['万', '元', '美元', 'CNY']) assert.ok(!text.includes(word), `${tab} shows ${word}: ${text.slice(text.indexOf(word) - 60, text.indexOf(word) + 20)}`);
    assert.match(text, /USD/, tab);
    await screenshot(page, `${tab}-english-usd`);
  }
  await openTab(page, 'lcoe');
  assert.match(await page.textContent('#tab-lcoe .def-table tbody tr:last-child'), /USD\/kWh/);
  await openTab(page, 'decision');
  assert.match(await page.textContent('#tab-decision .dt-unit-row'), /Unit: 10K USD · Prices in USD\/W \(storage USD\/Wh\)/);
});
