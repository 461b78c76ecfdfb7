// Texts through a language pack, and the language setting's code.
import { test } from 'node:test';
import assert from 'node:assert/strict';

globalThis.document = { documentElement: {} };
const { setLanguages, tr } = await import('../../../web/js/lang.js');

test('a label holding numbers is found by its numbered pattern', () => {
  setLanguages('ru', 'none', { '运营期 {0} 年': 'Период эксплуатации {0} лет' }, {}, false);
  assert.equal(tr('运营期 25 年', 'Operating period 25 years'), 'Период эксплуатации 25 лет');
  assert.equal(tr('运营期 25 月', 'Operating period 25 months'), 'Operating period 25 months');
});

// The interface-language setting read as the back end reads it, with the
// option lists of the schema answer.
test('a language setting gives its code: an option label, a bracketed or a bare code; else the fallback', async () => {
  const { langCode, setLanguageOptions } = await import('../../../web/js/lang.js');
  const { readFileSync } = await import('node:fs');
  const schema = JSON.parse(readFileSync(new URL('../../fixtures/golden/schema.json', import.meta.url), 'utf8'));
  // Before the schema is in, the codes a label names still read.
  assert.equal(langCode('English 英语 (en)', 'zh'), 'en');
  assert.equal(langCode('无（单语言）', 'fb'), 'fb');
  setLanguageOptions(schema.choices.ui_lang, schema.choices.ui_lang2);
  const cases = [
    ['English 英语 (en)', 'en'],
    ['  繁體中文 (zh-TW) ', 'zh-TW'],
    ['\u3000ไทย 泰语 (th)\u00a0', 'th'],
    ['日本語（ja）', 'ja'],
    ['Some language (xx)', 'xx'],
    ['无（单语言）', 'none'],
    ['ru', 'ru'],
    ['', 'fb'],
    ['   ', 'fb'],
    [null, 'fb'],
    ['中文', 'fb'],
    ['无', 'fb'],
    ['没有', 'fb'],
    ['Русский (ru)x', 'fb'],
    ['Русский (r1)', 'fb'],
    ['toolong', 'fb'],
  ];
  for (const [setting, code] of cases) assert.equal(langCode(setting, 'fb'), code, String(setting));
  // Every option of the main list reads back as its language.
  const codes = ['zh', 'zh-TW', 'en', 'ru', 'es', 'ja', 'th', 'id', 'vi', 'km', 'my', 'lo', 'kk', 'ky', 'uz', 'tg', 'ar'];
  assert.deepEqual(schema.choices.ui_lang.map((label) => langCode(label, '?')), codes);
  assert.deepEqual(schema.choices.ui_lang2.map((label) => langCode(label, '?')), ['none', ...codes]);
});
