// Interface languages from the packs: a user picks the main language in the
// form, the page's own texts and the back end's labels follow the pack, Arabic
// turns the page right-to-left, and the "pair" export stacks two languages.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { startApp, setField, screenshot, openTab } from './harness.mjs';

const packDir = resolve(dirname(fileURLToPath(import.meta.url)), '../../../web/i18n');
const escapeRe = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const pack = (code) => JSON.parse(readFileSync(join(packDir, code + '.json'), 'utf8'));

const LABELS = {
  'zh-TW': '繁體中文 (zh-TW)', en: 'English 英语 (en)', ru: 'Русский 俄语 (ru)', ja: '日本語 日语 (ja)',
  my: 'မြန်မာ 缅甸语 (my)', ar: 'العربية 阿拉伯语 (ar)', none: '无（单语言）',
};

let app;
before(async () => { app = await startApp(); });
after(async () => { await app.stop(); });

const mainText = (page, selector) => page.evaluate((s) => document.querySelector(s).querySelector('.t-main').textContent.trim(), selector);

// Chooses the languages in the form and waits until the page and a fresh compute show them.
async function chooseLanguages(page, main, sub) {
  const cards = pack(main)['全投资 IRR（税后）'];
  await setField(page, 'ui_lang2', LABELS[sub]);
  await setField(page, 'ui_lang', LABELS[main]);
  await page.waitForFunction((want) => {
    const label = document.querySelector('[data-card="project_irr"] .c-label .t-main');
    return label && label.textContent.trim() === want && !document.querySelector('#compute-status.busy');
  }, cards, { timeout: 30000 });
}

// Where each kind of text sits, and a Chinese text of that kind.
const PLACES = [
  ['tab', '[data-tab="overview"]', '概览'],
  ['tab', '[data-tab="annual"]', '年度报表'],
  ['button', '#btn-export', '导出 Excel'],
  ['group title', 'details.group summary', '基本情形'],
  ['field label', '.field[data-key="debt_rate"] .f-label', '债务利率'],
  ['field label', '.field[data-key="ui_lang"] .f-label', '界面语言（主）'],
  ['card label', '[data-card="project_irr"] .c-label', '全投资 IRR（税后）'],
  ['box title', '#tab-overview .box h3', '测算摘要'],
];

for (const [main, sub, dir] of [['ru', 'en', 'ltr'], ['ar', 'en', 'rtl'], ['zh-TW', 'none', 'ltr']]) {
  test(`${main} as main language shows its pack's texts`, async () => {
    const { page } = app;
    const texts = pack(main);
    await chooseLanguages(page, main, sub);
    for (const [kind, selector, zh] of PLACES) {
      assert.ok(texts[zh], `the ${main} pack has ${zh}`);
      assert.equal(await mainText(page, selector), texts[zh], `${kind} ${selector}`);
    }
    if (sub === 'none') {
      assert.equal(await page.locator('[data-tab="overview"] .t-sub').count(), 0, 'no second language');
    } else {
      assert.equal((await page.textContent('[data-tab="overview"] .t-sub')).trim(), 'Overview');
    }
    assert.equal(await page.evaluate(() => document.documentElement.dir), dir);
    assert.equal(await page.evaluate(() => document.documentElement.lang), main);
    // The results are computed, not left as placeholders.
    assert.match(await page.textContent('[data-card="project_irr"] .c-text'), /\d+\.\d+%/);
    assert.match(await page.textContent('[data-card="project_npv"] .c-text'), /\d/);
    assert.deepEqual(app.problems, []);
  });
}

test('right-to-left page keeps numbers left-to-right and the form beside the results', async () => {
  const { page } = app;
  await chooseLanguages(page, 'ar', 'en');
  const layout = await page.evaluate(() => {
    const box = (s) => document.querySelector(s).getBoundingClientRect();
    const value = document.querySelector('[data-card="project_irr"] .c-text');
    return {
      formLeft: box('.form-pane').left, resultLeft: box('.result-pane').left,
      valueDir: getComputedStyle(value).direction,
      inputDir: getComputedStyle(document.querySelector('#f-debt_rate')).direction,
    };
  });
  assert.ok(layout.formLeft > layout.resultLeft, 'the form pane sits on the right');
  assert.equal(layout.valueDir, 'ltr');
  assert.equal(layout.inputDir, 'ltr');
  // The sensitivity's base column names itself in the page's language.
  await openTab(page, 'sensitivity');
  await page.waitForSelector('#sens-table .lvl-head.base', { timeout: 60000 });
  assert.equal(await mainText(page, '#sens-table .lvl-head.base'), pack('ar')['基准']);
  await openTab(page, 'overview');
});

// Elements whose text runs past their own box.
const OVERFLOW = () => [...document.querySelectorAll('.topbar, .file-actions .btn, .tabs, .tabs [data-tab], .card-group > h3, .card, .form-tools .btn')]
  .filter((n) => n.scrollWidth > n.clientWidth + 1)
  .map((n) => n.dataset.card || n.dataset.tab || n.id || n.className);

test('no text runs out of its card, tab or button in any interface language', async () => {
  const { page } = app;
  const labels = await page.$$eval('#f-ui_lang option', (options) => options.map((o) => o.value));
  assert.equal(labels.length, 17);
  await setField(page, 'ui_lang2', LABELS.en);
  for (const label of labels) {
    const code = /\(([A-Za-z-]+)\)$/.exec(label)[1];
    const want = code === 'zh' ? '全投资 IRR（税后）' : pack(code)['全投资 IRR（税后）'];
    await setField(page, 'ui_lang', label);
    await page.waitForFunction((w) => {
      const node = document.querySelector('[data-card="project_irr"] .c-label .t-main');
      return node && node.textContent.trim() === w && !document.querySelector('#compute-status.busy');
    }, want, { timeout: 30000 });
    assert.deepEqual(await page.evaluate(OVERFLOW), [], `overflowing in ${code}`);
  }
});

for (const code of ['ru', 'ja', 'ar', 'my']) {
  test(`screenshots in ${code}`, async () => {
    const { page } = app;
    await chooseLanguages(page, code, 'en');
    await openTab(page, 'overview');
    await screenshot(page, `lang-${code}-overview`);
    await openTab(page, 'annual');
    await page.waitForSelector('#tab-annual .annual-table');
    await screenshot(page, `lang-${code}-annual`);
    await openTab(page, 'decision');
    await page.waitForSelector('#tab-decision .decision-table');
    await screenshot(page, `lang-${code}-decision`);
    await openTab(page, 'overview');
  });
}

test('the back end\'s table texts follow the pack, numbered headings keep their number', async () => {
  const { page } = app;
  const ja = pack('ja');
  await chooseLanguages(page, 'ja', 'en');
  await openTab(page, 'decision');
  await page.waitForSelector('#tab-decision .decision-table');
  const heading = await page.evaluate(() => document.querySelector('#tab-decision .dt-sect .t-main').textContent.trim());
  assert.equal(heading, '1 ' + ja['项目测算情况']);
  const unitLine = await page.evaluate(() => document.querySelector('#tab-decision .dt-unit-row .t-main').textContent.trim());
  const template = ja['单位：{money} · 单价按 {price}（储能 {storage}）计'];
  assert.ok(unitLine.startsWith(template.slice(0, template.indexOf('{'))), unitLine);
  await openTab(page, 'overview');
});

// Sheet names and every text of a workbook, read with Python's zip and XML
// modules (an .xlsx is a zip of XML parts; texts sit in <t> elements).
function workbookTexts(path) {
  const script = `import json, re, sys, zipfile
from xml.etree import ElementTree as ET
ns = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
with zipfile.ZipFile(sys.argv[1]) as z:
    sheets = [s.get('name') for s in ET.fromstring(z.read('xl/workbook.xml')).iter(ns + 'sheet')]
    texts = []
    for name in z.namelist():
        if name == 'xl/sharedStrings.xml' or re.match(r'xl/worksheets/sheet\\d+\\.xml$', name):
            for si in ET.fromstring(z.read(name)).iter(ns + 'si'):
                texts.append(''.join(t.text or '' for t in si.iter(ns + 't')))
            for cell in ET.fromstring(z.read(name)).iter(ns + 'is'):
                texts.append(''.join(t.text or '' for t in cell.iter(ns + 't')))
print(json.dumps({'sheets': sheets, 'texts': texts}, ensure_ascii=False))`;
  return JSON.parse(execFileSync('python3', ['-c', script, path], { encoding: 'utf8' }));
}

test('a pair export in Russian and English writes both languages line by line', async () => {
  const { page } = app;
  await chooseLanguages(page, 'ru', 'en');
  await page.click('#btn-export');
  await page.check('#export-dialog input[name="variant"][value="pair"]');
  await page.selectOption('#export-dialog select[name="lang1"]', 'ru');
  await page.selectOption('#export-dialog select[name="lang2"]', 'en');
  await page.selectOption('#export-dialog select[name="lang3"]', '');
  await page.click('#export-dialog [data-act="none"]');
  await page.check('#export-dialog input[name="sheet"][value="核心指标"]');
  await page.check('#export-dialog input[name="sheet"][value="损益表"]');
  await screenshot(page, 'lang-ru-export-pair');
  await page.click('#btn-do-export');
  await page.waitForSelector('#export-dialog .export-result.ok', { timeout: 30000 });
  const path = (await page.textContent('#export-dialog .export-result .path')).trim();
  assert.ok(path.startsWith(join(app.home, 'Desktop')), `written to the desktop: ${path}`);
  assert.ok(existsSync(path));
  await page.click('#export-dialog .dlg-close');

  const { sheets, texts: cells } = workbookTexts(path);
  assert.deepEqual(sheets, ['Key Metrics', 'Income Statement']);
  const ru = pack('ru');
  // Russian on the first line, English on the second; money headers name currency and scale after both.
  const STACKED = [['全投资 IRR（税后）', 'Project IRR (after tax)'], ['最小 DSCR', 'Min DSCR'], ['项目年', 'Project Year'], ['净利润', 'Net Profit']];
  for (const [zh, en] of STACKED) {
    const lines = new RegExp(`^${escapeRe(ru[zh])}( \\([^)\\n]*CNY\\))?\\n${escapeRe(en)}( \\(k CNY\\))?$`);
    assert.ok(cells.some((c) => lines.test(c)), `a cell stacks ${JSON.stringify(ru[zh])} over ${JSON.stringify(en)}`);
  }
  assert.ok(!cells.some((c) => /[\u4e00-\u9fff]/.test(c)), 'no Chinese left in a Russian and English workbook');
});
