// The export dialog writes a workbook and reports where.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { startApp, screenshot } from './harness.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app.stop(); });

test('exporting two tables in English writes an .xlsx file at the reported path', async () => {
  const { page } = app;
  await page.click('#btn-export');
  // Nothing compared yet: the comparison sheets are listed, to be run first.
  await page.waitForSelector('#export-dialog .sheet-extra input');
  assert.equal(await page.locator('#export-dialog .sheet-extra input:disabled').count(), 4);
  await page.check('#export-dialog input[name="variant"][value="en"]');
  await page.click('#export-dialog [data-act="none"]');
  await page.check('#export-dialog input[name="sheet"][value="核心指标"]');
  await page.check('#export-dialog input[name="sheet"][value="损益表"]');
  await screenshot(page, 'export-dialog-1460x940');
  await page.click('#btn-do-export');
  await page.waitForSelector('#export-dialog .export-result.ok', { timeout: 30000 });
  const path = (await page.textContent('#export-dialog .export-result .path')).trim();
  assert.match(path, /\.xlsx$/);
  assert.ok(path.startsWith(app.home), `written under the test home: ${path}`);
  assert.ok(existsSync(path));
  assert.equal(readFileSync(path).subarray(0, 2).toString(), 'PK');
});

test('exporting with no table chosen is refused on the page', async () => {
  const { page } = app;
  await page.click('#export-dialog [data-act="none"]');
  await page.click('#btn-do-export');
  await page.waitForSelector('#export-dialog .export-result.error');
});
