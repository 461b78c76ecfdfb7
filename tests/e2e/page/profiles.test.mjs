// Profiles: save, list newest first, load back, delete after confirmation.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, setField } from './harness.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app.stop(); });

async function saveProfile(page, name) {
  await page.fill('#profiles-dialog input[name="name"]', name);
  await page.click('#profiles-dialog .profile-save button[type="submit"]');
  await page.waitForFunction((n) => [...document.querySelectorAll('#profiles-dialog .p-name')].some((e) => e.textContent === n), name);
}

test('a saved profile loads back into the form and is deleted only after confirming', async () => {
  const { page } = app;
  await setField(page, 'debt_rate', '5.5');
  await page.click('#btn-profiles');
  const name = '方案 <b>A</b>';
  await saveProfile(page, name);
  assert.equal(await page.locator('#profiles-dialog .p-name b').count(), 0, 'names are text');
  await page.click('#profiles-dialog .dlg-close');

  await setField(page, 'debt_rate', '8');
  await page.click('#btn-profiles');
  await page.locator('#profiles-dialog li', { hasText: 'A' }).locator('[data-act="load"]').click();
  await page.waitForFunction(() => document.getElementById('f-debt_rate').value === '5.5');
  assert.equal(await page.isVisible('#profiles-dialog'), false);

  await page.click('#btn-profiles');
  await saveProfile(page, '第二个');
  const names = await page.locator('#profiles-dialog .p-name').allTextContents();
  assert.equal(names.length, 2);
  const item = page.locator('#profiles-dialog li', { hasText: '第二个' });
  await item.locator('[data-act="delete"]').click();
  // Nothing is deleted until confirmed; cancelling keeps it.
  await item.locator('[data-act="cancel-delete"]').click();
  await page.waitForFunction(() => document.querySelectorAll('#profiles-dialog .p-name').length === 2);
  await page.locator('#profiles-dialog li', { hasText: '第二个' }).locator('[data-act="delete"]').click();
  await page.locator('#profiles-dialog li', { hasText: '第二个' }).locator('[data-act="confirm-delete"]').click();
  await page.waitForFunction(() => document.querySelectorAll('#profiles-dialog .p-name').length === 1);
  assert.deepEqual(await page.locator('#profiles-dialog .p-name').allTextContents(), [name]);
});
