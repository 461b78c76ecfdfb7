// Messages of the back end appear in the interface language: each failure
// crosses the bridge as a code with arguments and the page writes it from the
// catalog, never the Chinese text in another language's page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { startApp, setField, screenshot } from './harness.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app.stop(); });

const CJK = /[\u3400-\u9fff]/;

async function openFileAndReadToast(page, file) {
  await page.evaluate(() => document.querySelectorAll('.toast').forEach((t) => t.remove()));
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#btn-open')]);
  await chooser.setFiles(file);
  await page.waitForSelector('.toast.error');
  return (await page.textContent('.toast.error')).trim();
}

test('a project file that is not one, in English and in Russian, with no Chinese', async () => {
  const { page } = app;
  const notOurs = join(app.home, 'not-ours.trevnamodel');
  writeFileSync(notOurs, '{"values":"abc"}');
  const damaged = join(app.home, 'damaged.trevnamodel');
  writeFileSync(damaged, '{"values": {');
  const cases = [
    ['English 英语 (en)', notOurs, /Not a project file of this model/],
    ['English 英语 (en)', damaged, /Cannot read the file: \[json/],
    ['Русский 俄语 (ru)', notOurs, /Это не файл проекта этой модели/],
  ];
  for (const [language, file, expected] of cases) {
    await setField(page, 'ui_lang', language);
    await setField(page, 'ui_lang2', '无（单语言）');
    await page.waitForFunction((code) => document.documentElement.lang === code, language.includes('(ru)') ? 'ru' : 'en');
    const text = await openFileAndReadToast(page, file);
    assert.match(text, expected, text);
    assert.doesNotMatch(text, CJK, text);
  }
  await screenshot(page, 'message-russian');
});
