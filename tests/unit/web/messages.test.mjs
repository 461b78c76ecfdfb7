// Back-end messages by code: the catalog's template in the interface
// languages, with field keys named, lists joined and nested messages written.
import { test } from 'node:test';
import assert from 'node:assert/strict';

globalThis.document = { documentElement: {} };
const { setLanguages } = await import('../../../web/js/lang.js');
const { setTemplates, setFieldNames, problemTexts, hasMessage } = await import('../../../web/js/problems.js');
const { errorText, answerError } = await import('../../../web/js/errors.js');

setTemplates({
  'risk.negative_sd': { zh: '「{label}」的标准差不能为负', en: 'The standard deviation of {label} cannot be negative' },
  'risk.bad_inputs': { zh: '不能作为不确定输入的参数：{keys}', en: 'Not an uncertain input: {keys}' },
  'scenario.refused': { zh: '情景「{name}」：{cause}', en: 'Scenario "{name}": {cause}' },
  out_of_range: { zh: '「{label}」超出允许范围（{range}）：{value}', en: '{label} ({range} allowed): {value}' },
  'solve.bad_driver': { zh: '「{driver}」不能作为求解变量', en: '{driver} cannot be varied' },
});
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

test('a code the catalog lacks shows the text the back end sent', () => {
  setLanguages('en', 'none', {}, {});
  assert.equal(hasMessage('no.such'), false);
  assert.deepEqual(problemTexts({ code: 'no.such', message: '原文' }), ['原文', '']);
  assert.equal(answerError({ ok: false, code: 'no.such', error: '原文' }), '原文');
  assert.equal(errorText(new Error('原文')), '原文');
  assert.equal(answerError(null), 'Run failed');
});
