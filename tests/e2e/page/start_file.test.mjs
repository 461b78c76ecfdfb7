// trevna FILE: the page starts on the project the program was started on,
// ahead of the last session.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startApp } from './harness.mjs';

const folder = mkdtempSync(join(tmpdir(), 'trevna-project-'));
after(() => rmSync(folder, { recursive: true, force: true }));

test('a project file given on the command line fills the form and names the file', async () => {
  const file = join(folder, '风电二期.trevnamodel');
  writeFileSync(file, JSON.stringify({ app: 'Trevna', savedAt: '2026-12-01 09:00:00', values: { cap_ac_mw: '80' } }));
  const app = await startApp(undefined, [file]);
  try {
    const { page } = app;
    assert.equal(await page.inputValue('#f-cap_ac_mw'), '80');
    assert.match(await page.textContent('#toasts'), /风电二期\.trevnamodel/);
    assert.deepEqual(app.problems, []);
  } finally {
    await app.stop();
  }
});
