// Messages the back end builds from Chinese pieces, read through a language pack.
import { test } from 'node:test';
import assert from 'node:assert/strict';

globalThis.document = { documentElement: {} };
const { message, setLanguages, tr } = await import('../../../web/js/lang.js');

const pack = {
  市场数据未更新: 'Market data not updated',
  '无法取得 10 年期国债收益率': 'Could not get the 10-year yield',
  '超过 {0} 秒的时限': 'Time limit of {0} s exceeded',
  '收益率 {0} 超出 {1}': 'Yield {0} beyond {1}',
  '运营期 {0} 年': 'Operating period {0} years',
};

test('a message is translated whole, by its pieces, or by a numbered pattern; the rest stays', () => {
  const cases = [
    ['en', '市场数据未更新：无法取得 10 年期国债收益率；超过 40 秒的时限',
      'Market data not updated: Could not get the 10-year yield; Time limit of 40 s exceeded'],
    ['en', '收益率 -1.5% 超出 12,000', 'Yield -1.5% beyond 12,000'],
    ['en', '市场数据未更新：文件过大', 'Market data not updated: 文件过大'],
    ['ja', '市场数据未更新：已取消', 'Market data not updated：已取消'],
    ['zh', '市场数据未更新：已取消', '市场数据未更新：已取消'],
    ['en', '运营期 25 年　｜　已取消', 'Operating period 25 years　｜　已取消'],
    ['en', '', ''],
  ];
  for (const [code, text, want] of cases) {
    setLanguages(code, 'none', code === 'zh' ? {} : pack, {}, false);
    assert.equal(message(text), want, `${code}: ${text}`);
  }
});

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
