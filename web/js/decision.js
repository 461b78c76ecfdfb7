// The decision table on its 8-column grid. Item cells that the back end marks
// editable become inputs; an edited price recomputes the item's amount, the
// subtotals, the balances and the back-solved "Others" row on the page.
import { esc } from './escape.js';
import { bi, biLines, isChinese, languages, pair, textOf, tr } from './lang.js';
import { fmtNum, parseUserNumber } from './format.js';
import { fill } from './template.js';

const GRID = 8;
let table = null;
let rate = 1;
let currency = null;
let root = null;
let kind = '';
const edits = new Map(); // `${kind}|${rowKey}|${cell}` -> text

let changed = () => {};
// The handler told of every edit (the controller autosaves).
export function bindEdits(handler) {
  changed = handler;
}

// The edits as a plain object, for the autosave and the project file.
export function getEdits() {
  return Object.fromEntries(edits);
}

// Replaces the edits with saved ones (texts only; anything else is dropped).
// They show the next time the table is drawn.
export function setEdits(saved) {
  edits.clear();
  if (!saved || typeof saved !== 'object' || Array.isArray(saved)) return;
  for (const [key, text] of Object.entries(saved)) {
    if (typeof text === 'string' && key.split('|').length === 3) edits.set(key, text);
  }
}

// Amounts (10K CNY, unscaled) of every item row, subtotals and balances, for
// item prices given per row key. Pure: used by the view and easy to check.
export function solve(items, totalInv, dc, storageMwh, prices) {
  const amounts = {};
  let s2 = 0;
  let s3 = 0;
  let fixed4 = 0;
  let adjKey = null;
  for (const item of items) {
    if (item.role === 'adj') { adjKey = item.key; continue; }
    let amount = item.amount;
    if (Object.prototype.hasOwnProperty.call(prices, item.key)) {
      const price = prices[item.key];
      const base = item.unit === 'Wh' ? storageMwh : dc;
      amount = Number.isFinite(price) ? price * base * 100 : 0;
    }
    amounts[item.key] = amount;
    if (item.sec === 2) s2 += amount;
    else if (item.sec === 3) s3 += amount;
    else if (item.sec === 4) fixed4 += amount;
  }
  const adj = totalInv - s2 - s3 - fixed4;
  if (adjKey) amounts[adjKey] = adj;
  const s4 = fixed4 + (adjKey ? adj : 0);
  const b1 = totalInv - s2;
  const b2 = b1 - s3;
  const b3 = b2 - s4;
  const adjPrice = dc ? adj / (dc * 100) : 0;
  const epcPrice = dc ? s4 / (dc * 100) : 0;
  return { amounts, s1: totalInv, s2, s3, s4, b1, b2, b3, adjKey, adjPrice, epcPrice };
}

function itemsOf(t) {
  const items = [];
  for (const block of t.blocks || []) {
    for (const row of block) {
      if (row.cls !== 'item') continue;
      const amountCell = row.cells.find((c) => c.amount);
      const priceCell = row.cells[2] || {};
      items.push({
        key: row.key, sec: row.sec, unit: row.unit, role: row.role, param: row.param,
        amount: amountCell && typeof amountCell.value === 'number' ? amountCell.value : 0,
        editable: priceCell.input === 'num',
      });
    }
  }
  return items;
}

// The amounts on the page are in ten-thousands of the display currency, so the
// unit line names that unit (the builder's own line names thousands, "k").
// The first block's banner: the project name and its fixed title, a line break, the same in English.
const BANNER = /^(.*) \u6295\u8d44\u6784\u6210\u60c5\u51b5\n(.*) Investment Composition$/s;

function unitRowText() {
  const c = currency || { unit: '万元', unit_en: '10K CNY', prefix: '元', code: 'CNY' };
  const code = c.code || 'CNY';
  const [main, sub] = pair('单位：{unit} · 单价按 {prefix}/W（储能 {prefix}/Wh）计',
    'Unit: {unit} · Prices in {prefix}/W (storage {prefix}/Wh)');
  // Chinese lines name the currency in Chinese; every other language gets the code.
  const { main: mainLang, sub: subLang } = languages();
  const line = (text, lang) => {
    if (lang !== 'zh' && lang !== 'zh-TW') return fill(text, { unit: c.unit_en, prefix: code });
    return fill(text, { unit: textOf(lang, code === 'CNY' ? '人民币万元' : c.unit, ''), prefix: c.prefix });
  };
  return sub ? `${line(main, mainLang)}\n${line(sub, subLang)}` : line(main, mainLang);
}

function cellHtml(row, cell, index, span) {
  const classes = [];
  if (cell.align) classes.push('al-' + cell.align);
  const attrs = [];
  if (span > 1) attrs.push(`colspan="${span}"`);
  if (cell.sub) attrs.push(`data-sub="${esc(cell.sub)}"`);
  if (cell.bal) attrs.push(`data-bal="${esc(cell.bal)}"`);
  let inner;
  const text = String(cell.t ?? '');
  const banner = row.cls === 'banner' ? BANNER.exec(text) : null;
  if (banner) {
    // The project's name (the user's own text) stays as written; Chinese lines take the Chinese name.
    const [main, sub] = pair('{name} 投资构成情况', '{name} Investment Composition');
    const { main: mainLang, sub: subLang } = languages();
    const named = (t, lang) => fill(t, { name: isChinese(lang) ? banner[1] : banner[2] });
    inner = `<span class="t-main"><bdi>${esc(named(main, mainLang))}</bdi></span>${sub ? `<span class="t-sub"><bdi>${esc(named(sub, subLang))}</bdi></span>` : ''}`;
  } else if (row.cls === 'unit-row') {
    // Already in the chosen languages: main line, then the secondary line.
    const [main, sub] = unitRowText().split('\n');
    inner = `<span class="t-main"><bdi>${esc(main)}</bdi></span>${sub ? `<span class="t-sub"><bdi>${esc(sub)}</bdi></span>` : ''}`;
  } else if (row.cls === 'item' && cell.amount) {
    attrs.push(`data-amount="${esc(row.key)}"`);
    inner = esc(text);
  } else if (row.cls === 'item' && index === 2 && row.role === 'adj') {
    attrs.push(`data-adjprice="${esc(row.key)}"`);
    inner = esc(text);
  } else if (row.cls === 'item' && cell.input === 'num') {
    const saved = edits.get(`${kind}|${row.key}|price`);
    const value = saved !== undefined ? saved : String(cell.value ?? '');
    inner = `<input class="dt-num" data-row="${esc(row.key)}" data-field="price" inputmode="decimal" value="${esc(value)}" aria-label="${esc(tr('单价', 'Price') + ' ' + row.key)}">`;
  } else if (row.cls === 'item' && cell.input === 'text') {
    const field = index === 1 ? 'label' : 'note';
    const saved = edits.get(`${kind}|${row.key}|${field}`);
    const value = saved !== undefined ? saved : String(cell.value ?? '');
    inner = `<input class="dt-text" data-row="${esc(row.key)}" data-field="${field}" value="${esc(value)}" aria-label="${esc(field + ' ' + row.key)}">`;
  } else {
    inner = biLines(text);
  }
  if (cell.strong) inner = `<strong>${inner}</strong>`;
  return `<td class="${classes.join(' ')}" ${attrs.join(' ')}>${inner}</td>`;
}

function rowHtml(row) {
  const cells = row.cells || [];
  const spans = cells.map((c) => (Number.isInteger(c.span) && c.span > 0 ? c.span : 1));
  const total = spans.reduce((a, b) => a + b, 0);
  // Rows of the item blocks are six columns wide: the content column takes the rest of the grid.
  if (total < GRID && cells.length > 1) spans[1] += GRID - total;
  else if (total < GRID && cells.length === 1) spans[0] += GRID - total;
  const html = cells.map((c, i) => cellHtml(row, c, i, spans[i])).join('');
  const data = row.cls === 'item' ? ` data-key="${esc(row.key)}" data-sec="${esc(row.sec)}"` : '';
  return `<tr class="dt-${esc(row.cls)}${row.role === 'adj' ? ' adj' : ''}"${data}>${html}</tr>`;
}

// The unit prices of the first block (tariff, storage and station cost)
// come in yuan while their heads name the display currency: convert them here.
const FIRST_BLOCK_PRICES = [[1], [5, 6]];
function convertFirstBlock(t, scale) {
  if (scale === 1 || !t.blocks || !t.blocks[0]) return t;
  const copy = { ...t, blocks: t.blocks.slice() };
  let valRow = 0;
  copy.blocks[0] = t.blocks[0].map((row) => {
    if (row.cls !== 'val') return row;
    const wanted = FIRST_BLOCK_PRICES[valRow++] || [];
    return { ...row, cells: row.cells.map((cell, i) => {
      if (!wanted.includes(i)) return cell;
      const text = String(cell.t ?? '');
      const m = /^-?[\d,]+(?:\.(\d+))?$/.exec(text);
      if (!m) return cell;
      const value = Number(text.replace(/,/g, ''));
      return { ...cell, t: fmtNum(value * scale, m[1] ? m[1].length : 0) };
    }) };
  });
  return copy;
}

export function render(container, original, ccy) {
  const t = convertFirstBlock(original, Number(ccy && ccy.rate) || 1);
  table = t;
  root = container;
  rate = Number(ccy && ccy.rate) || 1;
  currency = ccy || null;
  kind = String(t.title || '');
  const anyEditable = itemsOf(t).some((i) => i.editable);
  // Every block is on the same eight-column grid; the style sheet sizes the columns by block.
  const cols = '<colgroup>' + '<col>'.repeat(GRID) + '</colgroup>';
  const blocks = (t.blocks || []).map((block, i) =>
    `<table class="decision-table" data-block="${i + 1}">${cols}<tbody>${block.map(rowHtml).join('')}</tbody></table>`).join('');
  container.innerHTML = `
    <div class="table-meta">
      <h3>${bi(t.title, t.title_en)}</h3>
      ${anyEditable ? `<span class="muted">${bi('可改单价、名称与备注；“其他”按结余反推', 'Prices, names and notes are editable; “Others” is back-solved')}</span>
      <button type="button" class="btn small" id="dt-reset">${bi('恢复原值', 'Reset edits')}</button>`
    : `<span class="muted">${bi('非人民币计价时单价只读', 'Prices are read-only outside CNY')}</span>`}
    </div>
    <div class="scroll decision-holder">${blocks}</div>`;
  container.oninput = onInput;
  const reset = container.querySelector('#dt-reset');
  if (reset) reset.onclick = () => {
    for (const key of [...edits.keys()]) if (key.startsWith(kind + '|')) edits.delete(key);
    render(container, original, ccy);
    changed();
  };
  recompute();
}

function onInput(event) {
  const input = event.target;
  if (!input.dataset || !input.dataset.row) return;
  edits.set(`${kind}|${input.dataset.row}|${input.dataset.field}`, input.value);
  if (input.dataset.field === 'price') recompute();
  changed();
}

function recompute() {
  if (!table || !root) return;
  const items = itemsOf(table);
  const prices = {};
  for (const input of root.querySelectorAll('input.dt-num')) {
    const original = table.blocks.flat().find((r) => r.key === input.dataset.row);
    const originalValue = original ? String(original.cells[2].value ?? '') : '';
    if (input.value === originalValue) {
      input.classList.remove('edited', 'bad');
      continue;
    }
    const price = input.value.trim() === '' ? 0 : parseUserNumber(input.value);
    input.classList.toggle('bad', !Number.isFinite(price));
    input.classList.toggle('edited', Number.isFinite(price));
    prices[input.dataset.row] = Number.isFinite(price) ? price : 0;
  }
  const r = solve(items, Number(table.total_inv) || 0, Number(table.dc_mw) || 0, Number(table.storage_mwh) || 0, prices);
  const money = (x) => fmtNum(x * rate, 1);
  for (const el of root.querySelectorAll('[data-amount]')) {
    const v = r.amounts[el.dataset.amount];
    if (v !== undefined) el.textContent = money(v);
  }
  for (const el of root.querySelectorAll('[data-sub]')) {
    const v = r[el.dataset.sub];
    if (v !== undefined) setStrongText(el, money(v));
  }
  for (const el of root.querySelectorAll('[data-bal]')) {
    let v = r[el.dataset.bal];
    if (v === undefined) continue;
    if (el.dataset.bal === 'b3' && Math.abs(v * rate) < 0.05) v = 0;
    setStrongText(el, money(v));
    el.classList.toggle('off-balance', el.dataset.bal === 'b3' && v !== 0);
  }
  if (r.adjKey) {
    const priceEl = root.querySelector(`[data-adjprice="${CSS.escape(r.adjKey)}"]`);
    if (priceEl) priceEl.textContent = r.adjPrice === 0 ? '—' : fmtNum(r.adjPrice * rate, 4);
    const row = root.querySelector(`tr[data-key="${CSS.escape(r.adjKey)}"]`);
    if (row) row.classList.toggle('negative', r.amounts[r.adjKey] < 0);
  }
  // The last balance row names the EPC unit price: keep its number current.
  const b3 = root.querySelector('[data-bal="b3"]');
  if (b3 && rate === 1) {
    const last = b3.parentElement.lastElementChild;
    if (last && last !== b3) {
      last.innerHTML = esc(last.textContent.replace(/-?[\d,]+\.\d+(?=\D*$)/, fmtNum(r.epcPrice * rate, 2)));
    }
  }
  root.dataset.edited = Object.keys(prices).length ? '1' : '';
}

function setStrongText(el, text) {
  const strong = el.querySelector('strong');
  (strong || el).textContent = text;
}

