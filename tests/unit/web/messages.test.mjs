// Back-end messages by code: the catalog's template in the interface
// languages, with field keys named, lists joined and nested messages written.
import { test } from 'node:test';
import assert from 'node:assert/strict';

globalThis.document = { documentElement: {} };
const { setLanguages } = await import('../../../web/js/lang.js');
const { setTemplates, setFieldNames, problemTexts, hasMessage } = await import('../../../web/js/problems.js');
const { errorText, answerError } = await import('../../../web/js/errors.js');
const { setUnitCatalog } = await import('../../../web/js/units.js');

setTemplates({
  'risk.negative_sd': { zh: '「{label}」的标准差不能为负', en: 'The standard deviation of {label} cannot be negative' },
  'risk.bad_inputs': { zh: '不能作为不确定输入的参数：{keys}', en: 'Not an uncertain input: {keys}' },
  'scenario.refused': { zh: '情景「{name}」：{cause}', en: 'Scenario "{name}": {cause}' },
  out_of_range: { zh: '「{label}」超出允许范围（{range}）：{value}', en: '{label} ({range} allowed): {value}' },
  'solve.bad_driver': { zh: '「{driver}」不能作为求解变量', en: '{driver} cannot be varied' },
  'solve.jump': { zh: '无法恰好等于 {value}；最接近的取值为 {achieved}', en: 'cannot equal {value} exactly; the closest is {achieved}' },
});
setUnitCatalog({
  money: { q: 'money', zh: '{money}', en: '{money}' },
  'price/kWh': { q: 'money_per_energy', zh: '{price}/kWh', en: '{price}/kWh' },
  'scale.1e4': { q: 'scale', zh: '万{ccy}', en: '10K {ccy}' },
}, { CNY: '元' });
setFieldNames((key) => (key === 'debt_rate' ? { label: '债务利率', label_en: 'Debt Rate' } : null));
const ruPack = { '「{label}」的标准差不能为负': 'Стандартное отклонение «{label}» не может быть отрицательным', 债务利率: 'Ставка по долгу' };

test('a coded message reads in the main and the secondary language', () => {
  const sd = { code: 'risk.negative_sd', args: { key: 'debt_rate' }, error: 'ValueError: 「债务利率」的标准差不能为负' };
  const cases = [
    ['zh', 'en', {}, ['「债务利率」的标准差不能为负', 'The standard deviation of Debt Rate cannot be negative']],
    ['en', 'none', {}, ['The standard deviation of Debt Rate cannot be negative', '']],
    ['ru', 'zh', ruPack, ['Стандартное отклонение «Ставка по долгу» не может быть отрицательным', '「债务利率」的标准差不能为负']],
  ];
  for (const [main, sub, pack, texts] of cases) {
    setLanguages(main, sub, pack, {});
    assert.deepEqual(problemTexts(sd), texts, `${main}/${sub}`);
  }
  setLanguages('en', 'none', {}, {});
  assert.equal(errorText(sd), 'The standard deviation of Debt Rate cannot be negative');
  assert.equal(answerError({ ok: false, ...sd }), 'The standard deviation of Debt Rate cannot be negative');
  const thrown = Object.assign(new Error('ValueError: 「债务利率」的标准差不能为负'), { code: 'risk.negative_sd', args: { key: 'debt_rate' } });
  assert.equal(errorText(thrown), 'The standard deviation of Debt Rate cannot be negative');
});

test('lists are joined, nested messages and named pairs are written in each language', () => {
  setLanguages('zh', 'en', {}, {});
  assert.deepEqual(problemTexts({ code: 'risk.bad_inputs', args: { keys: ['a', 'b'] } }),
    ['不能作为不确定输入的参数：a、b', 'Not an uncertain input: a, b']);
  const nested = { code: 'scenario.refused', args: { name: '乐观', cause: { code: 'out_of_range', args: { label: '债务占比', label_en: 'Debt ratio', unit: '%', range: '0–100', value: '150' } } } };
  assert.deepEqual(problemTexts(nested),
    ['情景「乐观」：「债务占比」超出允许范围（0–100 %）：150', 'Scenario "乐观": Debt ratio (0–100 % allowed): 150']);
  assert.deepEqual(problemTexts({ code: 'solve.bad_driver', args: { driver: { label: '债务利率', label_en: 'Debt Rate' } } }),
    ['「债务利率」不能作为求解变量', 'Debt Rate cannot be varied']);
});

test('a figure is written with its decimals and its unit in each language', () => {
  setLanguages('zh', 'en', {}, {});
  const jump = (value, achieved) => problemTexts({ code: 'solve.jump', args: { value, achieved } });
  assert.deepEqual(jump({ number: 0.133, decimals: 3, percent: true }, { number: 0.13296, decimals: 3, percent: true }),
    ['无法恰好等于 13.300%；最接近的取值为 13.296%', 'cannot equal 13.300% exactly; the closest is 13.296%']);
  const price = { unit: 'price/kWh', ccy: 'CNY' };
  assert.deepEqual(jump({ number: 0.3, decimals: 5, u: price }, { number: 0.300049, decimals: 5, u: price }),
    ['无法恰好等于 0.30000 元/kWh；最接近的取值为 0.30005 元/kWh', 'cannot equal 0.30000 CNY/kWh exactly; the closest is 0.30005 CNY/kWh']);
  const money = { unit: 'money', ccy: 'CNY', scale: 10000 };
  assert.deepEqual(jump({ number: 1234, decimals: 1, u: money }, { number: 1234.04, decimals: 1, u: null }),
    ['无法恰好等于 1,234.0 万元；最接近的取值为 1,234.0', 'cannot equal 1,234.0 10K CNY exactly; the closest is 1,234.0']);
});

test('a code the catalog lacks shows the text the back end sent', () => {
  setLanguages('en', 'none', {}, {});
  assert.equal(hasMessage('no.such'), false);
  assert.deepEqual(problemTexts({ code: 'no.such', message: '原文' }), ['原文', '']);
  assert.equal(answerError({ ok: false, code: 'no.such', error: '原文' }), '原文');
  assert.equal(errorText(new Error('原文')), '原文');
  assert.equal(answerError(null), 'Run failed');
});
