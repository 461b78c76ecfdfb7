// Choice values as the form keeps them (the options' Chinese labels), shown in
// the interface language wherever the page names a value (undo, toasts, report).
import { test } from 'node:test';
import assert from 'node:assert/strict';

globalThis.document = { documentElement: {} };
const { setLanguages } = await import('../../../web/js/lang.js');
const { S } = await import('../../../web/js/state.js');
const { choiceText } = await import('../../../web/js/schema_fields.js');

test('a choice value reads in the interface language; other values stay', () => {
  S.schema = { groups: [], choices: { scenario: ['基准', '乐观'] }, choicesEn: { scenario: ['Base', 'Optimistic'] } };
  setLanguages('en', 'none', {}, {});
  assert.equal(choiceText('scenario', '乐观'), 'Optimistic');
  assert.equal(choiceText('scenario', '自定义'), '自定义');  // not an option: as given
  assert.equal(choiceText('debt_ratio', 0.6), '0.6');
  assert.equal(choiceText('scenario', undefined), '');
  setLanguages('zh', 'en', {}, {});
  assert.equal(choiceText('scenario', '乐观'), '乐观');
});
