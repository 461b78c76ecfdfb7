// Display currency: money cards and tables in the chosen currency, the rate's source shown.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, setField, cardText, cardChanges, openTab } from './harness.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app.stop(); });

test('USD shows money in 10K USD at the rate whose source is named', async () => {
  const { page } = app;
  const cny = await cardText(page, 'total_investment');
  const irr = await cardText(page, 'project_irr');
  await setField(page, 'display_ccy', '美元 USD');
  const usd = await cardChanges(page, 'total_investment', cny);
  const ratio = parseFloat(cny.replace(/,/g, '')) / parseFloat(usd.replace(/,/g, ''));
  assert.ok(ratio > 3 && ratio < 15, `yuan per dollar ${ratio}`);
  assert.match(await page.textContent('[data-card="total_investment"] .c-unit'), /万美元/);
  assert.equal(await cardText(page, 'project_irr'), irr, 'rates are not converted');
  await page.waitForSelector('#fx-note .fx-text', { timeout: 20000 });
  assert.match(await page.textContent('#fx-note'), /1 美元 = [\d.,]+ 元/);
  await openTab(page, 'annual');
  assert.match(await page.textContent('.table-meta'), /万美元/);
});
