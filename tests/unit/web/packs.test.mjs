// The language packs against the page's own texts: every Chinese text that the
// markup or the scripts pass to the translators has a translation in every pack.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const web = resolve(dirname(fileURLToPath(import.meta.url)), '../../../web');
const CODES = ['zh-TW', 'en', 'ru', 'es', 'ja', 'th', 'id', 'vi', 'km', 'my', 'lo', 'kk', 'ky', 'uz', 'tg', 'ar'];
const CJK = /[\u3400-\u9fff]/;

function pageTexts() {
  const texts = new Set();
  const html = readFileSync(join(web, 'index.html'), 'utf8');
  for (const m of html.matchAll(/data-(?:zh|tip-zh|ph-zh)="([^"]*)"/g)) texts.add(m[1]);
  const scripts = ['app.js', ...readdirSync(join(web, 'js')).filter((f) => f.endsWith('.js')).map((f) => join('js', f))];
  for (const file of scripts) {
    const src = readFileSync(join(web, file), 'utf8');
    // bi('中文', 'English'), tr(…), flat(…), pair(…), { zh: '中文', en: … } and ['code', '中文', 'English'] rows.
    for (const m of src.matchAll(/(?:\b(?:bi|tr|flat|pair|biMoney|flatMoney|moneyPair)\(|\bzh:\s*)'([^'\\]*)'/g)) texts.add(m[1]);
    for (const m of src.matchAll(/\[\s*'[\w-]+',\s*'([^'\\]*)',\s*'[^']*'\s*\]/g)) texts.add(m[1]);
  }
  return [...texts].filter((t) => CJK.test(t));
}

test('every pack translates every text of the page itself', () => {
  const texts = pageTexts();
  assert.ok(texts.includes('概览') && texts.includes('还没有保存的方案'), 'markup and script texts are both found');
  for (const code of CODES) {
    const pack = JSON.parse(readFileSync(join(web, 'i18n', code + '.json'), 'utf8'));
    const missing = texts.filter((t) => typeof pack[t] !== 'string' || !pack[t].trim());
    assert.deepEqual(missing, [], `${code}.json lacks page texts`);
  }
});

test('translated language labels keep the code in brackets at the end', () => {
  let labels = 0;
  for (const code of CODES) {
    const pack = JSON.parse(readFileSync(join(web, 'i18n', code + '.json'), 'utf8'));
    for (const [zh, text] of Object.entries(pack)) {
      const bracket = / \(([A-Za-z-]{2,5})\)$/.exec(zh);
      if (bracket && ['zh', ...CODES].includes(bracket[1])) {
        labels += 1;
        assert.ok(text.endsWith(`(${bracket[1]})`), `${code}: ${zh} -> ${text}`);
      }
    }
  }
  assert.ok(labels >= 16 * 16, `language labels found: ${labels}`);
});
