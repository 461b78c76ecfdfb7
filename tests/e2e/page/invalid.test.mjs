// An invalid number is marked at the field, the back end's message is shown
// as it comes, and the previous result stays on screen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, setField, cardText } from './harness.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app.stop(); });

test('a text in a number field is rejected with the message and the last result stays', async () => {
  const { page } = app;
  const irr = await cardText(page, 'project_irr');
  await setField(page, 'debt_rate', '7,5x');
  await page.waitForSelector('#error-banner:not([hidden])', { timeout: 30000 });
  const message = (await page.textContent('#error-banner .banner-text')).trim();
  assert.ok(message.length > 0);
  assert.equal(await page.getAttribute('#f-debt_rate', 'aria-invalid'), 'true');
  assert.ok(await page.isVisible('.field[data-key="debt_rate"] .f-error'));
  assert.equal(await cardText(page, 'project_irr'), irr);

  await setField(page, 'debt_rate', '6.5');
  await page.waitForSelector('#error-banner', { state: 'hidden', timeout: 30000 });
  assert.equal(await page.getAttribute('#f-debt_rate', 'aria-invalid'), null);
});
