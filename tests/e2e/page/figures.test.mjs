// Figures mean what their labels say: the financial plan's net change and
// check, both LCOE figures in their table, no "-0.0", long figures in their card.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, setField, cardText, cardChanges, openTab, screenshot } from './harness.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app.stop(); });

const number = (text) => Number(String(text).replace(/,/g, ''));

async function showAnnual(page, name) {
  await page.click(`[data-annual="${name}"]`);
  await page.waitForSelector(`.annual-table[data-table="${name}"]`);
  return page.$$eval(`.annual-table[data-table="${name}"] tbody tr`,
    (rows) => rows.map((r) => [...r.children].filter((c) => !c.classList.contains('cal')).map((c) => c.textContent.trim())));
}

test('the financial plan adds each year\'s net change to the closing cash and checks it', async () => {
  const { page } = app;
  await openTab(page, 'annual');
  const rows = await showAnnual(page, '财务计划');
  // Columns: year, operating year, operating, investing, financing, net change, closing cash, DSRA, check.
  let closing = 0;
  for (const cells of rows) {
    const change = number(cells[5]);
    assert.ok(Math.abs(change - (number(cells[2]) + number(cells[3]) + number(cells[4]))) <= 0.15, cells.join(' | '));
    assert.ok(Math.abs(number(cells[6]) - (closing + change)) <= 0.15, cells.join(' | '));
    assert.equal(cells[8], '0.0000');
    closing = number(cells[6]);
  }
  assert.notEqual(rows[2][5], rows[2][6], 'the net change is not the closing cash');
});

test('no statement shows "-0.0" or other negative zeros', async () => {
  const { page } = app;
  await openTab(page, 'annual');
  const names = await page.$$eval('[data-annual]', (buttons) => buttons.map((b) => b.dataset.annual));
  for (const name of names) {
    const rows = await showAnnual(page, name);
    const zeros = rows.flat().filter((t) => /^-0(\.0+)?%?$/.test(t));
    assert.deepEqual(zeros, [], name);
  }
  const red = await page.$$eval('td.neg', (cells) => cells.filter((c) => !/[1-9]/.test(c.textContent)).length);
  assert.equal(red, 0);
});

test('the LCOE table shows the card\'s figure with the local levy and the figure without it', async () => {
  const { page } = app;
  const card = await cardText(page, 'lcoe');
  await openTab(page, 'lcoe');
  await page.waitForSelector('#tab-lcoe .def-table tbody tr');
  const rows = await page.$$eval('#tab-lcoe .def-table tbody tr',
    (trs) => trs.map((r) => [r.children[0].textContent, r.children[1].textContent.trim()]));
  const withLevy = rows.find(([item]) => item.includes('含地方提留') && !item.includes('不含'));
  const withoutLevy = rows.find(([item]) => item.includes('不含地方提留'));
  assert.equal(withLevy[1], card);
  assert.ok(number(withoutLevy[1]) < number(card), `${withoutLevy[1]} < ${card}`);
});

async function spilled(page) {
  return page.$$eval('.card', (cards) => cards
    .filter((card) => {
      const box = card.getBoundingClientRect();
      const r = card.querySelector('.c-text').getBoundingClientRect();
      return r.left < box.left - 0.5 || r.right > box.right + 0.5;
    })
    .map((card) => `${card.dataset.card}: ${card.dataset.full}`));
}

test('figures of nine and more digits stay inside their cards', async () => {
  const { page } = app;
  await openTab(page, 'overview');
  let before = await cardText(page, 'total_investment');
  await setField(page, 'cap_dc_mw', '100000');
  await setField(page, 'cap_ac_mw', '80000');
  assert.ok((await cardChanges(page, 'total_investment', before)).length >= 10);
  assert.deepEqual(await spilled(page), []);
  // A tariff far too low for the plant drives the return on equity to a
  // figure of some twenty characters: shown compact, the full one as tooltip.
  before = await cardText(page, 'avg_roe');
  await setField(page, 'benchmark_tariff', '0.0574');
  await cardChanges(page, 'avg_roe', before);
  assert.deepEqual(await spilled(page), []);
  const compact = await page.$$eval('.card.compact .c-text', (nodes) => nodes.map((n) => n.title));
  assert.ok(compact.length >= 1, 'a long figure is shortened');
  for (const full of compact) assert.match(full, /^-?[\d,]+(\.\d+)?%?$/);
  await screenshot(page, 'long-figures-1460x940');
});
