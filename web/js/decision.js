// The decision table on its 8-column grid. Its words are label pairs and
// messages of the catalog, its units descriptors (tables.js draws them). Item
// cells that the back end marks editable become inputs; an edited price
// recomputes the item's amount, the subtotals, the balances, the back-solved
// "Others" row and the EPC unit price on the page.
import { esc } from './escape.js';
import { bi, tr } from './lang.js';
import { fmtNum, parseUserNumber } from './format.js';
import { problemHtml, problemTexts } from './problems.js';
import { wordsHtml } from './tables.js';

const GRID = 8;
let table = null;
let moneyFactor = 1;
let priceFactor = 1;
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

// Amounts (ten-thousands of the model currency, unconverted) of every item row,
// subtotals and balances, for item prices given per row key. Pure: used by
// the view and easy to check.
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

// A cell's text in the main language, for the inputs' accessible names.
function plainText(cell) {
  if (!cell) return '';
  if (cell.msg) return problemTexts(cell.msg)[0];
  if (typeof cell.label === 'string') return tr(cell.label, cell.label_en || '');
  return String(cell.t ?? '');
}

// The EPC unit price message of the last balance row, with its price argument as given.
function epcHtml(cell, price) {
  const args = { ...(cell.msg.args || {}) };
  if (price !== undefined) args.price = price;
  return problemHtml({ code: cell.msg.code, args });
}

function cellHtml(row, cell, index, span, heads) {
  const classes = [];
  if (cell.align) classes.push('al-' + cell.align);
  const attrs = [];
  if (span > 1) attrs.push(`colspan="${span}"`);
  if (cell.sub) attrs.push(`data-sub="${esc(cell.sub)}"`);
  if (cell.bal) attrs.push(`data-bal="${esc(cell.bal)}"`);
  if (cell.epc) attrs.push('data-epc');
  let inner;
  const text = String(cell.t ?? '');
  const name = `${heads[index] || ''} ${row.key}`.trim();
  if (row.cls === 'item' && cell.amount) {
    attrs.push(`data-amount="${esc(row.key)}"`);
    inner = esc(text);
  } else if (row.cls === 'item' && index === 2 && row.role === 'adj') {
    attrs.push(`data-adjprice="${esc(row.key)}"`);
    inner = esc(text);
  } else if (row.cls === 'item' && cell.input === 'num') {
    const saved = edits.get(`${kind}|${row.key}|price`);
    const value = saved !== undefined ? saved : String(cell.value ?? '');
    inner = `<input class="dt-num" data-row="${esc(row.key)}" data-field="price" inputmode="decimal" value="${esc(value)}" aria-label="${esc(name)}">`;
  } else if (row.cls === 'item' && cell.input === 'text') {
    const field = index === 1 ? 'label' : 'note';
    const saved = edits.get(`${kind}|${row.key}|${field}`);
    // The back end's own text in the main language until the user writes another.
    const own = typeof cell.label === 'string' ? tr(cell.label, cell.label_en || '') : String(cell.value ?? '');
    const value = saved !== undefined ? saved : own;
    inner = `<input class="dt-text" data-row="${esc(row.key)}" data-field="${field}" value="${esc(value)}" aria-label="${esc(name)}">`;
  } else {
    inner = wordsHtml(cell) ?? esc(text);
  }
  if (cell.strong) inner = `<strong>${inner}</strong>`;
  return `<td class="${classes.join(' ')}" ${attrs.join(' ')}>${inner}</td>`;
}

function rowHtml(row, heads) {
  const cells = row.cells || [];
  const spans = cells.map((c) => (Number.isInteger(c.span) && c.span > 0 ? c.span : 1));
  const total = spans.reduce((a, b) => a + b, 0);
  // Rows of the item blocks are six columns wide: the content column takes the rest of the grid.
  if (total < GRID && cells.length > 1) spans[1] += GRID - total;
  else if (total < GRID && cells.length === 1) spans[0] += GRID - total;
  const html = cells.map((c, i) => cellHtml(row, c, i, spans[i], heads)).join('');
  const data = row.cls === 'item' ? ` data-key="${esc(row.key)}" data-sec="${esc(row.sec)}"` : '';
  return `<tr class="dt-${esc(row.cls)}${row.role === 'adj' ? ' adj' : ''}"${data}>${html}</tr>`;
}

// A block's rows; an item's inputs are named by the heads of their columns.
function blockHtml(block) {
  const head = block.find((row) => row.cls === 'subhead');
  const heads = head ? head.cells.map(plainText) : [];
  return block.map((row) => rowHtml(row, heads)).join('');
}

export function render(container, original) {
  const t = original || {};
  table = t;
  root = container;
  moneyFactor = Number.isFinite(t.money_factor) ? t.money_factor : 1;
  priceFactor = Number.isFinite(t.price_factor) ? t.price_factor : 1;
  kind = String(t.title || '');
  const anyEditable = itemsOf(t).some((i) => i.editable);
  // Every block is on the same eight-column grid; the style sheet sizes the columns by block.
  const cols = '<colgroup>' + '<col>'.repeat(GRID) + '</colgroup>';
  const blocks = (t.blocks || []).map((block, i) =>
    `<table class="decision-table" data-block="${i + 1}">${cols}<tbody>${blockHtml(block)}</tbody></table>`).join('');
  container.innerHTML = `
    <div class="table-meta">
      <h3>${bi(t.title, t.title_en)}</h3>
      ${anyEditable ? `<span class="muted">${problemHtml({ code: 'decision.edit_hint' })}</span>
      <button type="button" class="btn small" id="dt-reset">${problemHtml({ code: 'decision.reset' })}</button>`
    : `<span class="muted">${problemHtml({ code: 'decision.prices_locked' })}</span>`}
    </div>
    <div class="scroll decision-holder">${blocks}</div>`;
  container.oninput = onInput;
  const reset = container.querySelector('#dt-reset');
  if (reset) reset.onclick = () => {
    for (const key of [...edits.keys()]) if (key.startsWith(kind + '|')) edits.delete(key);
    render(container, original);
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
    // A price is typed as shown: in the model's own terms it is that over the price factor.
    prices[input.dataset.row] = Number.isFinite(price) ? price / priceFactor : 0;
  }
  const r = solve(items, Number(table.total_inv) || 0, Number(table.dc_mw) || 0, Number(table.storage_mwh) || 0, prices);
  const money = (x) => fmtNum(x * moneyFactor, 1);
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
    if (el.dataset.bal === 'b3' && Math.abs(v * moneyFactor) < 0.05) v = 0;
    setStrongText(el, money(v));
    el.classList.toggle('off-balance', el.dataset.bal === 'b3' && v !== 0);
  }
  if (r.adjKey) {
    const priceEl = root.querySelector(`[data-adjprice="${CSS.escape(r.adjKey)}"]`);
    if (priceEl) priceEl.textContent = r.adjPrice === 0 ? '—' : fmtNum(r.adjPrice * priceFactor, 4);
    const row = root.querySelector(`tr[data-key="${CSS.escape(r.adjKey)}"]`);
    if (row) row.classList.toggle('negative', r.amounts[r.adjKey] < 0);
  }
  // The last balance row names the EPC unit price: its message is drawn again with the current price.
  const epc = root.querySelector('[data-epc]');
  const epcCell = table.blocks.flat().flatMap((row) => row.cells || []).find((c) => c.epc && c.msg);
  if (epc && epcCell && Object.keys(prices).length) epc.innerHTML = epcHtml(epcCell, fmtNum(r.epcPrice * priceFactor, 2));
  else if (epc && epcCell) epc.innerHTML = epcHtml(epcCell);
  root.dataset.edited = Object.keys(prices).length ? '1' : '';
}

function setStrongText(el, text) {
  const strong = el.querySelector('strong');
  (strong || el).textContent = text;
}

