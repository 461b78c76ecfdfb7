// English as the interface language: the page's texts and the back end's labels turn English.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, setField, screenshot } from './harness.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app.stop(); });

test('English main language with Chinese beside it', async () => {
  const { page } = app;
  await setField(page, 'ui_lang', 'English 英语 (en)');
  await setField(page, 'ui_lang2', '中文 (zh)');
  await page.waitForFunction(() => document.querySelector('[data-tab="overview"] .t-main').textContent === 'Overview');
  assert.equal((await page.textContent('[data-tab="overview"] .t-sub')).trim(), '概览');
  await page.waitForFunction(() => /Project IRR/.test(document.querySelector('[data-card="project_irr"] .c-label .t-main').textContent));
  assert.equal((await page.textContent('.field[data-key="debt_rate"] .f-label .t-main')).trim(), 'Debt Rate');
  assert.equal((await page.textContent('details.group summary .t-main')).trim(), 'General');
  await screenshot(page, 'overview-english-1460x940');
});

test('English alone hides the second language', async () => {
  const { page } = app;
  await setField(page, 'ui_lang2', '无（单语言）');
  await page.waitForFunction(() => !document.querySelector('[data-tab="overview"] .t-sub'));
  assert.equal((await page.textContent('[data-tab="overview"]')).trim(), 'Overview');
});
