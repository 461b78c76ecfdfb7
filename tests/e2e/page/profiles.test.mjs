// Profiles: save, list newest first, load back, delete after confirmation.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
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

test('saving under an existing name asks first; the browser mode opens and saves projects as files', async () => {
  const { page } = app;
  if (await page.isVisible('#profiles-dialog')) await page.click('#profiles-dialog .dlg-close');
  await page.click('#btn-profiles');
  await saveProfile(page, '重名');
  await page.click('#profiles-dialog .dlg-close');
  const saved = await page.inputValue('#f-debt_rate');
  const saveAgain = async () => {
    await setField(page, 'debt_rate', '6.5');
    await page.click('#btn-profiles');
    await page.fill('#profiles-dialog input[name="name"]', '重名');
    await page.click('#profiles-dialog .profile-save button[type="submit"]');
    await page.waitForSelector('#profiles-dialog .overwrite-confirm');
  };
  // Declining keeps the saved profile as it was.
  await saveAgain();
  await page.click('#profiles-dialog .overwrite-confirm [data-act="keep"]');
  await page.locator('#profiles-dialog li', { hasText: '重名' }).locator('[data-act="load"]').click();
  await page.waitForFunction((v) => document.getElementById('f-debt_rate').value === v, saved);
  // Confirming replaces it.
  await saveAgain();
  await page.click('#profiles-dialog .overwrite-confirm [data-act="overwrite"]');
  await page.waitForSelector('#profiles-dialog .overwrite-confirm', { state: 'detached' });
  await page.locator('#profiles-dialog li', { hasText: '重名' }).locator('[data-act="load"]').click();
  await page.waitForFunction(() => document.getElementById('f-debt_rate').value === '6.5');
  assert.equal(await page.locator('#profiles-dialog li', { hasText: '重名' }).count(), 1);

  // Save: a download named after the project; Open: the browser's file picker.
  await setField(page, 'project_name', '东山 风电');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#btn-save-as')]);
  assert.equal(download.suggestedFilename(), '东山 风电.trevnamodel');
  const file = join(app.home, 'saved.trevnamodel');
  await download.saveAs(file);
  await setField(page, 'debt_rate', '9');
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#btn-open')]);
  await chooser.setFiles(file);
  await page.waitForFunction(() => document.getElementById('f-debt_rate').value === '6.5');

  const bad = join(app.home, 'bad.trevnamodel');
  writeFileSync(bad, '{"values":"abc"}');
  const [again] = await Promise.all([page.waitForEvent('filechooser'), page.click('#btn-open')]);
  await again.setFiles(bad);
  await page.waitForSelector('.toast.error');
  assert.match(await page.textContent('.toast.error'), /不是本模型的项目文件/);
});
