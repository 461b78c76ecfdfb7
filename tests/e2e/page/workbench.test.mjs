// The analyst's workbench: calendar years and totals in the statements, the
// years-as-columns layout, undo and redo, definitions on hover, the printable
// report and charts saved as pictures.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startApp, setField, cardText, cardChanges, openTab, screenshot, program } from './harness.mjs';

let app;
before(async () => { app = await startApp(); });
after(async () => { await app.stop(); });

const number = (text) => Number(String(text).replace(/,/g, ''));

async function showStatement(page, name) {
  await openTab(page, 'annual');
  await page.click(`[data-annual="${name}"]`);
  await page.waitForSelector(`.annual-table[data-table="${name}"]`);
}

// The statement as shown in the years-as-rows layout: its column heads, its rows and its totals line.
function readRows(page, name) {
  return page.$eval(`.annual-table[data-table="${name}"]`, (table) => ({
    heads: [...table.querySelectorAll('thead th')].map((c) => c.textContent.trim()),
    rows: [...table.querySelectorAll('tbody tr')].map((r) => [...r.children].map((c) => c.textContent.trim())),
    totals: [...table.querySelectorAll('tfoot tr.totals td')].map((c) => c.textContent.trim()),
  }));
}

test('statements show the calendar year beside the project year and totals that are the column sums', async () => {
  const { page } = app;
  const start = Number(await page.inputValue('#f-start_year'));
  const construct = Number(await page.inputValue('#f-construct_period'));
  for (const name of ['损益表', '全部投资现金流', '还本付息表']) {
    await showStatement(page, name);
    const { heads, rows, totals } = await readRows(page, name);
    for (const cells of rows) {
      // Project year, calendar year, operating year, then the figures.
      assert.equal(Number(cells[1]), start - construct + Number(cells[0]) - 1, cells.join(' | '));
      if (cells[2] === '1') assert.equal(Number(cells[1]), start, 'the first operating year is the COD year');
    }
    assert.equal(totals.length, heads.length - 3, name);
    let summed = 0;
    totals.forEach((total, j) => {
      if (total === '') return;
      const sum = rows.reduce((acc, cells) => acc + number(cells[j + 3]), 0);
      assert.ok(Math.abs(number(total) - sum) < 0.05, `${name} ${heads[j + 3]}: ${total} vs ${sum}`);
      summed += 1;
    });
    assert.ok(summed > 0, `${name} has totals`);
    // Balances and ratios have none.
    if (name === '还本付息表') {
      for (const head of ['期末借款', 'DSCR', 'ICR']) {
        const j = heads.findIndex((h) => h.startsWith(head));
        assert.equal(totals[j - 3], '', head);
      }
    }
    if (name === '损益表') await screenshot(page, 'statement-totals');
  }
  await showStatement(page, '资产负债表');
  assert.equal(await page.locator('.annual-table tfoot').count(), 0, 'the balance sheet has no totals');
});

test('years as columns keeps every figure and is remembered', async () => {
  const { page } = app;
  const name = '全部投资现金流';
  await showStatement(page, name);
  const { rows } = await readRows(page, name);
  const byRows = rows.map((cells) => cells.slice(3)).flat().sort();
  await page.click('[data-years-as-columns]');
  await page.waitForSelector('.annual-table.by-year');
  const byColumns = await page.$eval('.annual-table.by-year', (table) => ({
    years: [...table.querySelectorAll('thead th')].slice(1).map((c) => c.textContent.trim()),
    calendar: [...table.querySelectorAll('tr.cal-row td')].map((c) => c.textContent.trim()),
    figures: [...table.querySelectorAll('tbody:not(.year-rows) tr')].map((r) => [...r.querySelectorAll('td:not(.total)')].map((c) => c.textContent.trim())).flat(),
  }));
  assert.deepEqual(byColumns.figures.sort(), byRows);
  assert.deepEqual(byColumns.years.slice(0, rows.length), rows.map((cells) => cells[0]));
  assert.deepEqual(byColumns.calendar.slice(0, rows.length), rows.map((cells) => cells[1]));
  await screenshot(page, 'statement-years-as-columns');
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
  await showStatement(page, name);
  assert.equal(await page.getAttribute('[data-years-as-columns]', 'aria-pressed'), 'true');
  await page.click('[data-years-as-columns]');
  await page.waitForSelector('.annual-table:not(.by-year)');
});

async function formState(page) {
  return page.evaluate(() => Object.fromEntries([...document.querySelectorAll('#param-form [name]')].map((n) => [n.name, n.value])));
}

async function cardTexts(page) {
  return page.$$eval('[data-card] .c-text', (nodes) => nodes.map((n) => n.textContent.trim()));
}

test('undo after three edits restores the first state exactly; redo and the cards\' change marks', async () => {
  const { page } = app;
  await openTab(page, 'overview');
  const first = await formState(page);
  const firstCards = await cardTexts(page);
  assert.equal(await page.isDisabled('#btn-undo'), true);
  const edits = [['benchmark_tariff', '0.41'], ['debt_ratio', '65'], ['construct_period', '2']];
  let irr = await cardText(page, 'project_irr');
  for (const [key, text] of edits) {
    await setField(page, key, text);
    irr = await cardChanges(page, 'project_irr', irr);
  }
  // The last edit's change against the result before it.
  assert.match(await page.textContent('[data-card="project_irr"] .c-delta'), /[▲▼] \d+\.\d{2} pt/);
  await page.waitForFunction(() => /2/.test(document.querySelector('#btn-undo').title));
  const tip = await page.getAttribute('#btn-undo', 'title');
  assert.match(tip, /建设期.*1 → 2/, tip);
  // The steps read in the language chosen after them (a language is no step).
  await setField(page, 'ui_lang', 'English 英语 (en)');
  await page.waitForFunction(() => /^Undo: Construction/.test(document.querySelector('#btn-undo').title));
  await setField(page, 'ui_lang', '中文 (zh)');
  await page.waitForFunction(() => /^撤销: 建设期/.test(document.querySelector('#btn-undo').title));
  // A tab switch keeps the history.
  await openTab(page, 'annual');
  await openTab(page, 'overview');
  for (let i = 0; i < 3; i += 1) {
    const before = await cardText(page, 'project_irr');
    await page.click('#btn-undo');
    await cardChanges(page, 'project_irr', before);
  }
  await page.waitForFunction((cards) => JSON.stringify([...document.querySelectorAll('[data-card] .c-text')].map((n) => n.textContent.trim())) === JSON.stringify(cards), firstCards);
  assert.deepEqual(await formState(page), first);
  assert.equal(await page.isDisabled('#btn-undo'), true);
  // Ctrl+Y outside a text field redoes the first edit.
  await page.click('#cards');
  await page.keyboard.press('Control+y');
  await page.waitForFunction(() => document.querySelector('#f-benchmark_tariff').value === '0.41');
  await page.keyboard.press('Control+z');
  await page.waitForFunction((v) => document.querySelector('#f-benchmark_tariff').value === v, first.benchmark_tariff);
});

test('a card\'s definition shows on hover and on focus, in English and in Russian', async () => {
  const { page } = app;
  await openTab(page, 'overview');
  await setField(page, 'ui_lang', 'English 英语 (en)');
  await page.waitForFunction(() => /Project IRR/.test(document.querySelector('[data-card="project_irr"] .c-label').textContent));
  await page.hover('[data-card="min_dscr"]');
  await page.waitForSelector('#def-tip:not([hidden])');
  assert.match(await page.textContent('#def-tip'), /DSCR = CFADS ÷ \(principal \+ interest\), over the loan years; minimum shown/);
  await setField(page, 'ui_lang', 'Русский 俄语 (ru)');
  await page.waitForFunction(() => /[А-я]/.test(document.querySelector('[data-tab="overview"] .t-main').textContent));
  await page.focus('[data-card="min_dscr"]');
  await page.waitForSelector('#def-tip:not([hidden])');
  assert.match(await page.textContent('#def-tip'), /DSCR = CFADS ÷ \(основной долг \+ проценты\), за годы кредита; показано минимальное значение/);
  await screenshot(page, 'definition-ru');
  await page.keyboard.press('Escape');
  // The glossary lists the same definitions.
  await openTab(page, 'glossary');
  assert.match(await page.textContent('#glossary .definitions'), /за годы кредита; показано минимальное значение/);
  await setField(page, 'ui_lang', '中文 (zh)');
  await page.waitForFunction(() => document.querySelector('[data-tab="overview"] .t-main').textContent === '概览');
});

// The tooltip text (main language) of every item title of a statement, the pointer passing over one after the other.
function itemDefinitions(page, name) {
  return page.$eval(`.annual-table[data-table="${name}"]`, (table) => [...table.querySelectorAll('thead .item-title')].map((title) => {
    title.dispatchEvent(new MouseEvent('mouseover', { bubbles: true }));
    const tip = document.getElementById('def-tip');
    const text = tip && !tip.hidden ? tip.textContent.split('\n')[0] : '';
    title.dispatchEvent(new MouseEvent('mouseout', { bubbles: true }));
    return [title.dataset.def, text];
  }));
}

test('every statement item has its definition, in English and in another language', async () => {
  const { page } = app;
  const tables = JSON.parse(execFileSync(program, ['call', 'schema'], { encoding: 'utf8' })).tables.filter((t) => t.type === 'series');
  const items = (t) => t.cols.filter((c, i) => !['int', 'op'].includes(t.kinds[i]));
  await openTab(page, 'overview');
  const english = {};
  for (const [lang, label, script] of [['en', 'English 英语 (en)', /[A-Za-z]/], ['ru', 'Русский 俄语 (ru)', /[А-я]/]]) {
    await setField(page, 'ui_lang', label);
    await page.waitForFunction((re) => new RegExp(re).test(document.querySelector('[data-tab="overview"] .t-main').textContent), lang === 'en' ? 'Overview' : '[А-я]');
    for (const table of tables) {
      await showStatement(page, table.name);
      const shown = new Map(await itemDefinitions(page, table.name));
      for (const col of items(table)) {
        const text = shown.get(col) || '';
        assert.match(text, script, `${lang} ${table.name} ${col}: ${text}`);
        assert.match(text, /=|:/, `${lang} ${table.name} ${col} is a formula: ${text}`);
        if (lang === 'en') english[col] = text;
        else assert.notEqual(text, english[col], `${table.name} ${col} is translated`);
      }
      if (table.name === '还本付息表') {
        await page.focus('.annual-table .item-title[data-def="DSCR"]');
        await page.waitForSelector('#def-tip:not([hidden])');
        await screenshot(page, `statement-definition-${lang}`);
      }
    }
  }
  await setField(page, 'ui_lang', '中文 (zh)');
  await showStatement(page, '还本付息表');
  await page.hover('.annual-table .item-title[data-def="DSCR"]');
  await page.waitForSelector('#def-tip:not([hidden])');
  assert.match(await page.textContent('#def-tip'), /^DSCR = CFADS ÷ 还本付息/);
  await screenshot(page, 'statement-definition-zh');
  await page.mouse.move(0, 0);
});

test('the printed report puts the cover and each table on pages of their own, no table cut', async () => {
  const { page } = app;
  await setField(page, 'project_name', 'Report Check');
  await page.evaluate(() => { window.print = () => { window.printed = (window.printed || 0) + 1; }; });
  await page.click('#btn-report');
  await page.waitForFunction(() => window.printed === 1, null, { timeout: 30000 });
  await page.emulateMedia({ media: 'print' });
  const folder = mkdtempSync(join(tmpdir(), 'trevna-report-'));
  const pdf = join(folder, 'report.pdf');
  writeFileSync(pdf, await page.pdf({ preferCSSPageSize: true, printBackground: true }));
  await page.emulateMedia({ media: 'screen' });
  const [start, construct, operate] = await Promise.all(['start_year', 'construct_period', 'oper_period'].map(async (k) => Number(await page.inputValue(`#f-${k}`))));
  const lastYear = new RegExp(`\\n\\s*${construct + operate}\\s+${start + operate - 1}\\s+${operate}\\s`);
  const pages = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' }).split('\f').filter((p) => p.trim());
  const pageOf = (text) => pages.findIndex((p) => p.includes(text));
  assert.match(pages[0], /Report Check/);
  assert.match(pages[0], /核心指标/);
  assert.ok(pages.length >= 6, `${pages.length} pages`);
  for (const title of ['全部投资现金流', '资本金现金流', '还本付息表']) {
    const at = pageOf(title);
    assert.ok(at > 0, `${title} is printed after the cover`);
    // The whole table on its page: its totals line and its last project year.
    assert.match(pages[at], /合计/, title);
    assert.match(pages[at], lastYear, `${title}: the last year is on the table's page`);
    assert.equal(pages.filter((p) => p.includes(title)).length, 1, `${title} is on one page`);
  }
  assert.ok(pageOf('驱动因素敏感性') > pageOf('还本付息表'), 'the sensitivity follows the tables');
  execFileSync('pdftoppm', ['-png', '-r', '50', '-f', '1', '-l', '5', pdf, join(folder, 'page')]);
  await setField(page, 'project_name', '');
});

test('a chart saves a PNG picture with its title', async () => {
  const { page } = app;
  await openTab(page, 'overview');
  const [download] = await Promise.all([
    page.waitForEvent('download'),
    page.click('.chart-box:has(#chart-cumulative) [data-chart="save"]'),
  ]);
  assert.match(download.suggestedFilename(), /累计净现金流与回收点\.png$/);
  const file = await download.path();
  const bytes = readFileSync(file);
  assert.deepEqual([...bytes.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10], 'a PNG file');
  const width = bytes.readUInt32BE(16);
  const height = bytes.readUInt32BE(20);
  const canvas = await page.$eval('#chart-cumulative', (c) => [c.width, c.height]);
  assert.ok(width > canvas[0] && height > canvas[1], 'the picture holds the chart and its title');
  assert.ok(bytes.length > 5000, `${bytes.length} bytes`);
});
