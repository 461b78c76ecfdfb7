// Number texts the page writes itself, and the decision table's balance.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { fmtNum, fmtPct, fmtGeneral, isNumberText, parseUserNumber, distinctLabels } from '../../../web/js/format.js';

test('fixed point is correctly rounded, exact ties to even, with thousands separators', () => {
  const cases = [
    [2.25, 1, '2.2'], [-2.25, 1, '-2.2'], [2.35, 1, '2.4'], [0.15, 1, '0.1'], [1234567.891, 2, '1,234,567.89'],
    [999.96, 1, '1,000.0'], [131186.3, 0, '131,186'], [-0.04, 1, '0.0'], [0.5, 0, '0'], [1.5, 0, '2'],
    [NaN, 2, '—'], [Infinity, 1, '—'], [null, 1, '—'],
  ];
  for (const [x, nd, text] of cases) assert.equal(fmtNum(x, nd), text, `${x} with ${nd}`);
  assert.equal(fmtPct(0.1159), '11.59%');
  assert.equal(fmtPct(12.5), '1,250.00%');
});

test('general notation keeps six significant digits and switches to exponents outside 1e-4..1e6', () => {
  const cases = [[0.07 * 100, '7'], [6.1224, '6.1224'], [125, '125'], [268126.0445, '268126'], [1e7, '1e+07'], [0.00001234, '1.234e-05'], [0.0001, '0.0001']];
  for (const [x, text] of cases) assert.equal(fmtGeneral(x), text, String(x));
});

test('number texts the back end reads', () => {
  for (const ok of ['7', '-2.9', '.5', '1e3', '2027.0', ' 3 ']) assert.equal(isNumberText(ok), true, ok);
  for (const bad of ['', 'abc', '7,5', '1e', '--1', '0x10']) assert.equal(isNumberText(bad), false, bad);
});

test('number texts as typed: the same table the back end accepts and refuses', () => {
  const table = JSON.parse(readFileSync(new URL('../../fixtures/forms/number_texts.json', import.meta.url), 'utf8'));
  for (const [key, percent, text, value] of table.accepted) assert.equal(parseUserNumber(text, percent), value, `${key} ${text}`);
  for (const [key, percent, text] of table.refused) assert.ok(Number.isNaN(parseUserNumber(text, percent)), `${key} ${text}`);
});

test('histogram bins get labels that differ, each its bin middle rounded', () => {
  // [lowest edge, highest edge, bins, least decimals, decimals expected]
  const cases = [
    [-2, 12, 30, 0, 1], // an IRR in % over a wide range: whole numbers would repeat ("8, 8, 9, 9")
    [0.05, 0.0530, 30, 2, 5], // an LCOE in a narrow band: two decimals would all read "0.05"; the middles fall on half steps
    [-131821.9, 6038.1, 30, 0, 0], // NPVs: whole numbers already differ and stay as they were
    [1.1, 1.46, 30, 2, 2], // a DSCR in steps of 0.012: two decimals are enough
  ];
  for (const [lo, hi, bins, nd, expected] of cases) {
    const width = (hi - lo) / bins;
    const mids = Array.from({ length: bins }, (_, i) => lo + width * (i + 0.5));
    const labels = distinctLabels(mids, nd);
    assert.equal(new Set(labels).size, bins, `${lo}..${hi}: ${labels.join(' ')}`);
    for (const [i, label] of labels.entries()) {
      const decimals = label.includes('.') ? label.split('.')[1].length : 0;
      assert.equal(decimals, expected, label);
      assert.ok(Math.abs(Number(label.replaceAll(',', '')) - mids[i]) <= 0.5 * 10 ** -decimals + 1e-12, label);
    }
  }
  assert.deepEqual(distinctLabels([0.4015], 2), ['0.40']); // one bin: the least decimals
});
