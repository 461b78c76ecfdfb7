// The cost-of-capital tables' footers and notes and the market data's error,
// written from the messages the back end sends beside their Chinese text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

globalThis.document = { documentElement: {} };
const { setLanguages } = await import('../../../web/js/lang.js');
const { setTemplates, problemTexts } = await import('../../../web/js/problems.js');
const { structuredHtml } = await import('../../../web/js/tables.js');

const golden = (name) => JSON.parse(readFileSync(new URL(`../../fixtures/golden/${name}`, import.meta.url), 'utf8'));
setTemplates(golden('schema.json').messages);
const [steps, , sens] = golden('payload_defaults.json').tables['WACC计算表'].sections;

const ruPack = {
  'WACC ＝ (E/V)·Re ＋ (D/V)(1−Tc)·Rd ＝ {ev} × {re} ＋ {dv} × {rd} × (1 − {tc}) ＝ {wacc}':
    'WACC = (E/V)·Re + (D/V)(1−Tc)·Rd = {ev} × {re} + {dv} × {rd} × (1 − {tc}) = {wacc}',
  '取数：Velmaris ctryprem / BetasGlobal · {source} · 数据日期 {asof}': 'Источник: Velmaris ctryprem / BetasGlobal · {source} · данные на {asof}',
  内置兜底: 'встроенные данные',
  '行＝债务成本 Rd，列＝国别风险溢价 CRP；★ 为当前口径（Rd {rd} · CRP {crp}）':
    'Строки — стоимость долга Rd, столбцы — страновая премия CRP; ★ — текущая база (Rd {rd} · CRP {crp})',
  '合成评级法：Rf {rf} ＋ 国别违约利差 {default_spread} ＋ 信用利差 {credit_spread}':
    'Синтетический рейтинг: Rf {rf} + страновой спред {default_spread} + кредитный спред {credit_spread}',
};

const footerOf = (html) => /<p class="table-footer">(.*?)<\/p>/s.exec(html)[1];
// The main-language texts of the notes column.
const notesOf = (html) => [...html.matchAll(/<td class="note">(?:<span class="t-main[^"]*"><bdi>)?(.*?)(?:<\/bdi>|<\/td>)/gs)].map((m) => m[1]);

test('a footer and a note read in English and in Russian from their messages', () => {
  const cases = [
    ['en', {},
      'WACC = (E/V)·Re + (D/V)(1−Tc)·Rd = 30% × 17.3011% + 70% × 9.9490% × (1 − 10%) = 11.4582%\u3000\uff5c\u3000' +
        'Data from: Velmaris ctryprem / BetasGlobal · Built-in Fallback · Data as of 2026-09-28',
      'Rows = cost of debt Rd, columns = country risk premium CRP; ★ marks the current basis (Rd 9.95% · CRP 8.41%)',
      'Synthetic rating: Rf 1.679% + country default spread 5.52% + credit spread 2.75%'],
    ['ru', ruPack,
      'WACC = (E/V)·Re + (D/V)(1−Tc)·Rd = 30% × 17.3011% + 70% × 9.9490% × (1 − 10%) = 11.4582%\u3000\uff5c\u3000' +
        'Источник: Velmaris ctryprem / BetasGlobal · встроенные данные · данные на 2026-09-28',
      'Строки — стоимость долга Rd, столбцы — страновая премия CRP; ★ — текущая база (Rd 9.95% · CRP 8.41%)',
      'Синтетический рейтинг: Rf 1.679% + страновой спред 5.52% + кредитный спред 2.75%'],
  ];
  for (const [code, pack, stepsFooter, sensFooter, rdNote] of cases) {
    setLanguages(code, 'none', pack, {}, false);
    assert.equal(footerOf(structuredHtml(steps)), stepsFooter, code);
    assert.equal(footerOf(structuredHtml(sens)), sensFooter, code);
    assert.ok(notesOf(structuredHtml(steps)).includes(rdNote), code);
  }
  // In Chinese the page writes what the back end wrote.
  setLanguages('zh', 'none', {}, {}, false);
  assert.equal(footerOf(structuredHtml(steps)), steps.footer);
  assert.equal(footerOf(structuredHtml(sens)), sens.footer);
});

test('the market error of several reasons reads as one sentence', () => {
  const reason = (code, args = {}) => ({ code, args });
  const error = reason('market.not_updated', {
    reason: reason('market.and', { first: reason('market.deadline', { seconds: '40' }), next: reason('market.no_yield') }),
  });
  setLanguages('en', 'none', {}, {}, false);
  assert.equal(problemTexts(error)[0], 'Market data not updated: Time limit of 40 s exceeded; Could not get the 10-year government bond yield');
  setLanguages('zh', 'none', {}, {}, false);
  assert.equal(problemTexts(error)[0], '市场数据未更新：超过 40 秒的时限；无法取得 10 年期国债收益率');
});
