// The one {name} fill of the page's message templates.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fill } from '../../../web/js/template.js';

test('slots take their arguments in one pass; a slot without one stays', () => {
  const args = { label: '债务占比', value: 1.5, n: 3, odd: '{n}', none: null, gone: undefined, price: '$& $1' };
  const cases = [
    ['「{label}」超出范围：{value}', '「债务占比」超出范围：1.5'],
    ['{n}{n} 次', '33 次'],
    ['{missing} stays, {n} goes', '{missing} stays, 3 goes'],
    ['{gone} is an argument not given', '{gone} is an argument not given'],
    ['{none}', 'null'],
    ["an argument's own braces are not read again: {odd}", "an argument's own braces are not read again: {n}"],
    // A user's text goes in as written, "$" patterns included.
    ['{price}', '$& $1'],
    ['{constructor} is no argument', '{constructor} is no argument'],
    ['unclosed {label', 'unclosed {label'],
    ['{} {with space}', '{} {with space}'],
    ['', ''],
  ];
  for (const [template, want] of cases) assert.equal(fill(template, args), want, template);
  assert.equal(fill('{n}', undefined), '{n}');
  assert.equal(fill('{0} scenarios', { 0: 7 }), '7 scenarios');
});
