// Unit descriptors rendered from the unit catalog and the packs.
import { test } from 'node:test';
import assert from 'node:assert/strict';

globalThis.document = { documentElement: {} };
const { setLanguages } = await import('../../../web/js/lang.js');
const { inMoney, labelUnitPair, moved, setUnitCatalog, unitPair, unitText } = await import('../../../web/js/units.js');

setUnitCatalog({
  money: { q: 'money', zh: '{money}', en: '{money}' },
  'money/yr': { q: 'money', zh: '{money}/年', en: '{money}/yr' },
  'price/kWh': { q: 'money_per_energy', zh: '{price}/kWh', en: '{price}/kWh' },
  yr: { q: 'years', zh: '年', en: 'yr' },
  year: { q: 'calendar_year', zh: '', en: '' },
  'scale.1e3': { q: 'scale', zh: '千{ccy}', en: 'k {ccy}' },
  'scale.1e4': { q: 'scale', zh: '万{ccy}', en: '10K {ccy}' },
}, { CNY: '元', USD: '美元', EUR: '欧元' });

const ru = { '{money}/年': '{money}/год', '万{ccy}': '10 тыс. {ccy}', 年: 'лет' };

test('a descriptor reads in each language with its currency and scale', () => {
  const cases = [
    ['zh', { unit: 'money', ccy: 'USD', scale: 10000 }, '万美元'],
    ['en', { unit: 'money', ccy: 'USD', scale: 10000 }, '10K USD'],
    ['ru', { unit: 'money/yr', ccy: 'EUR', scale: 10000 }, '10 тыс. EUR/год'],
    ['ru', { unit: 'money/yr', ccy: 'EUR', scale: 1000 }, 'k EUR/год'],  // the pack lacks 千: English
    ['zh', { unit: 'price/kWh', ccy: 'EUR' }, '欧元/kWh'],
    ['ru', { unit: 'yr' }, 'лет'],
    ['en', { unit: 'year' }, ''],
    ['en', { unit: 'furlong' }, ''],
    ['en', null, ''],
  ];
  for (const [code, u, want] of cases) {
    setLanguages(code, 'none', code === 'ru' ? ru : {}, {}, false);
    assert.equal(unitText(u), want, `${code} ${JSON.stringify(u)}`);
  }
});

test('a unit moves to other money as data, and labels take it per language', () => {
  const usd = { unit: 'money', ccy: 'USD', scale: 1000 };
  assert.deepEqual(moved({ unit: 'money/yr', ccy: 'CNY', scale: 10000 }, usd), { unit: 'money/yr', ccy: 'USD', scale: 1000 });
  assert.deepEqual(moved({ unit: 'price/kWh', ccy: 'CNY' }, usd), { unit: 'price/kWh', ccy: 'USD' });
  assert.deepEqual(moved({ unit: 'yr' }, usd), { unit: 'yr' });
  setLanguages('zh', 'en', {}, {}, false);
  assert.deepEqual(unitPair(inMoney('money', usd)), ['千美元', 'k USD']);
  assert.deepEqual(labelUnitPair('全投资 NPV', 'Project NPV', inMoney('money', usd)), ['全投资 NPV（千美元）', 'Project NPV (k USD)']);
});

test('a message writes its descriptor arguments in each language', async () => {
  const { setTemplates, problemTexts } = await import('../../../web/js/problems.js');
  setTemplates({ 'decision.epc_price': { zh: 'EPC 造价 {price} {unit}', en: 'EPC price {price} {unit}' } });
  setLanguages('zh', 'en', {}, {}, false);
  assert.deepEqual(problemTexts({ code: 'decision.epc_price', args: { price: '0.41', unit: { unit: 'price/kWh', ccy: 'USD' } } }),
    ['EPC 造价 0.41 美元/kWh', 'EPC price 0.41 USD/kWh']);
});
