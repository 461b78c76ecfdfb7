// Annual statements and structured tables, drawn from their maps by type.
import { esc, escLines } from './escape.js';
import { bi, biLines, languages, pair, tr } from './lang.js';
import { countryName } from './intl.js';
import { fmtNum } from './format.js';
import { hasMessage, problemHtml, problemTexts } from './problems.js';
import { unitPair } from './units.js';

function head(zh, en) {
  return bi(zh, en || '');
}

function numClass(text) {
  return String(text).startsWith('-') ? 'num neg' : 'num';
}

// Columns whose yearly figures add up to nothing meaningful: balances at the
// start or end of a year, cumulative figures, bases and hours. Ratios and rates
// (kinds other than 'f1') and the balance sheet have no totals either.
const NO_TOTAL_TABLES = new Set(['balance_sheet']);
const NO_TOTAL_COLUMNS = new Set([
  '累计净现金流量', '期初借款', '期末借款', 'DSRA 余额', '电站等效小时', '储能等效小时', '期初留抵', '期末留抵',
  '长期借款余额', '流贷余额', '权益余额', '折旧基数', '累计折旧', '期末净值', '摊销基数', '累计摊销', '期末现金',
]);

// `key`: the table's key in the schema's table list.
export function hasTotal(key, col, kind) {
  return kind === 'f1' && !NO_TOTAL_TABLES.has(key) && !NO_TOTAL_COLUMNS.has(col);
}

// The sum of a column's figures as shown (texts such as "7,528.1"), in the
// figures' decimals: the total the reader gets by adding the column up.
export function columnTotal(texts, decimals) {
  const scale = 10 ** decimals;
  let sum = 0;
  for (const text of texts) {
    const x = Number(String(text).replace(/,/g, ''));
    if (Number.isFinite(x)) sum += Math.round(x * scale);
  }
  return fmtNum(sum / scale, decimals);
}

// An annual statement with the calendar year beside the project year (the
// year of operation `startYear` follows the construction years) and a totals
// line for the columns where a sum means something. `yearsAsColumns` lays the
// items out as rows and the years as columns. `entry` is the table's entry
// in the schema's table list ({key, name, …}).
export function renderAnnual(container, entry, table, ccy, { startYear, yearsAsColumns = false, define = () => '' } = {}) {
  const { key, name } = entry;
  const cols = table.cols || [];
  const colsEn = table.cols_en || [];
  const kinds = table.kinds || [];
  const unit = unitPair(ccy.money);
  const rows = table.rows || [];
  const construction = rows.filter((r) => Number(r.k) === 0).length;
  const calendar = (row) => {
    const year = Number(row.cells[0]);
    return Number.isFinite(startYear) && Number.isFinite(year) ? String(startYear - construction + year - 1) : '';
  };
  const totals = cols.map((c, i) => (i >= 2 && hasTotal(key, c, kinds[i]) ? columnTotal(rows.map((r) => r.cells[i]), 1) : null));
  const anyTotal = totals.some((t) => t !== null);
  const calHead = head('日历年', 'Calendar year');
  const totalHead = head('合计', 'Total');
  const item = (i) => `<span class="item-title"${define(cols[i]) ? ` tabindex="0" data-def="${esc(cols[i])}"` : ''}>${head(cols[i], colsEn[i])}</span>`;
  const buildTag = `<span class="tag">${esc(pair('建设', 'Build')[0])}</span>`;
  let inner;
  if (!yearsAsColumns) {
    const headCells = [
      `<th class="stick s0" scope="col">${head(cols[0], colsEn[0])}</th>`,
      `<th class="stick s1 cal" scope="col">${calHead}</th>`,
      `<th class="stick s2" scope="col">${head(cols[1], colsEn[1])}</th>`,
      ...cols.slice(2).map((c, j) => `<th scope="col">${item(j + 2)}</th>`),
    ].join('');
    const body = rows.map((row) => {
      const constr = Number(row.k) === 0;
      const cells = row.cells.map((text, i) => {
        if (i === 0) return `<th class="stick s0" scope="row">${esc(text)}</th><td class="stick s1 cal">${esc(calendar(row))}</td>`;
        if (i === 1) return `<th class="stick s2" scope="row">${esc(text)}${constr ? buildTag : ''}</th>`;
        return `<td class="${numClass(text)}">${esc(text)}</td>`;
      }).join('');
      return `<tr class="${constr ? 'constr' : ''}">${cells}</tr>`;
    }).join('');
    const foot = anyTotal ? `<tfoot><tr class="totals"><th class="stick s0 total-head" scope="row" colspan="3">${totalHead}</th>${
      totals.slice(2).map((t) => `<td class="${t === null ? 'none' : numClass(t)}">${t === null ? '' : esc(t)}</td>`).join('')}</tr></tfoot>` : '';
    inner = `<thead><tr>${headCells}</tr></thead><tbody>${body}</tbody>${foot}`;
  } else {
    const yearHead = rows.map((row) => `<th scope="col" class="${Number(row.k) === 0 ? 'constr' : ''}">${esc(row.cells[0])}</th>`).join('');
    const calRow = rows.map((row) => `<td class="cal${Number(row.k) === 0 ? ' constr' : ''}">${esc(calendar(row))}</td>`).join('');
    const opRow = rows.map((row) => `<td class="${Number(row.k) === 0 ? 'constr' : ''}">${esc(row.cells[1])}${Number(row.k) === 0 ? buildTag : ''}</td>`).join('');
    const body = cols.slice(2).map((c, j) => {
      const i = j + 2;
      const cells = rows.map((row) => `<td class="${numClass(row.cells[i])}${Number(row.k) === 0 ? ' constr' : ''}">${esc(row.cells[i])}</td>`).join('');
      const total = anyTotal ? `<td class="total ${totals[i] === null ? 'none' : numClass(totals[i])}">${totals[i] === null ? '' : esc(totals[i])}</td>` : '';
      return `<tr><th class="stick s0 item-row" scope="row">${item(i)}</th>${cells}${total}</tr>`;
    }).join('');
    inner = `<thead><tr><th class="stick s0" scope="col">${head(cols[0], colsEn[0])}</th>${yearHead}${anyTotal ? `<th scope="col" class="total">${totalHead}</th>` : ''}</tr></thead>
      <tbody class="year-rows"><tr class="cal-row"><th class="stick s0" scope="row">${calHead}</th>${calRow}${anyTotal ? '<td class="total none"></td>' : ''}</tr>
      <tr class="op-row"><th class="stick s0" scope="row">${head(cols[1], colsEn[1])}</th>${opRow}${anyTotal ? '<td class="total none"></td>' : ''}</tr></tbody>
      <tbody>${body}</tbody>`;
  }
  container.innerHTML = `
    <div class="table-meta">
      <h3>${bi(name, table.name_en)}</h3>
      <span class="muted">${bi('金额单位', 'Amounts in')}：${esc(unit[0])}${unit[1] && !/[A-Z]{3}/.test(unit[0]) ? ' · ' + esc(unit[1]) : ''}</span>
      <span class="legend-constr">${bi('建设期', 'Construction years')}</span>
      <button type="button" class="btn small layout-toggle" data-years-as-columns aria-pressed="${yearsAsColumns}">${bi('年份为列', 'Years as columns')}</button>
    </div>
    <div class="scroll annual"><table class="grid annual-table${yearsAsColumns ? ' by-year' : ''}" data-table="${esc(name)}">
      ${inner}</table></div>`;
}

// A country of the reference data ("吉尔吉斯斯坦 Kyrgyzstan（B3）") by the
// locale data in another main language, keeping its rating.
const COUNTRY = /^[\u3400-\u9fff]+ ([A-Za-z][A-Za-z .,'’()-]*)（([A-Z][0-9]?)）$/;
function cellHtml(text) {
  const m = COUNTRY.exec(String(text ?? ''));
  const { main } = languages();
  if (!m || main === 'zh') return biLines(text);
  return esc(`${countryName(main, m[1])} (${m[2]})`);
}

// [main, sub] as markup: the main text, the secondary one in a lighter span.
function pairHtml([main, sub], prefix = '') {
  return `<span class="t-main"><bdi>${escLines(prefix + main)}</bdi></span>${sub ? `<span class="t-sub"><bdi>${escLines(prefix + sub)}</bdi></span>` : ''}`;
}

// The markup of a structured-table cell that holds words or a unit: {msg} a
// message of the catalog, {label, label_en[, number]} a label (its section
// number in front), {u} without a figure a unit; null for any other cell
// (a figure or a text, shown as it is).
export function wordsHtml(cell) {
  if (!cell || typeof cell !== 'object') return null;
  if (cell.msg && typeof cell.msg === 'object') return problemHtml(cell.msg);
  if (typeof cell.label === 'string') {
    const [main, sub] = pair(cell.label, cell.label_en || '');
    const number = cell.number ? `${cell.number} ` : '';
    return `<span class="t-main"><bdi>${escLines(number + main)}</bdi></span>${sub ? `<span class="t-sub"><bdi>${escLines(sub)}</bdi></span>` : ''}`;
  }
  if (cell.u && cell.t === undefined) return pairHtml(unitPair(cell.u));
  return null;
}

// A message of the catalog ({code, args}) or a list of them, as the back end
// sends a note or footer beside its Chinese text; null when a part is not a
// message the catalog knows.
function messagesOf(value) {
  const parts = value == null ? [] : [].concat(value);
  return parts.length && parts.every((p) => p && hasMessage(p.code)) ? parts : null;
}

// The parts of a footer are set apart by a bar between ideographic spaces.
const FOOTER_BAR = '\u3000\uff5c\u3000';

// A table's footer in the main language, from its messages (a footer sent
// as text only reads as it came).
function footerText(t) {
  const parts = messagesOf(t.footer_msg);
  return parts ? parts.map((p) => problemTexts(p)[0]).join(FOOTER_BAR) : String(t.footer ?? '');
}

function defTable(t) {
  const cols = t.cols || [];
  const colsEn = t.cols_en || [];
  const rows = (t.rows || []).map((row) => {
    if (row.section) return `<tr class="section"><td colspan="${cols.length}">${biLines(row.section)}</td></tr>`;
    const note = messagesOf(row.note_msg);
    const cells = row.cells.map((c, i) => {
      const text = c && typeof c === 'object' ? String(c.t ?? '') : c;
      const cls = i === 1 ? numClass(text) : i === 0 ? 'item' : i === 3 ? 'note' : 'unit';
      let inner = c && typeof c === 'object' ? wordsHtml(c) ?? esc(text) : cellHtml(c);
      if (i === 3 && note) inner = problemHtml(note[0]);
      return `<td class="${cls}">${inner}</td>`;
    }).join('');
    return `<tr class="${esc(row.cls || '')}">${cells}</tr>`;
  }).join('');
  return `<table class="grid def-table">
    <thead><tr>${cols.map((c, i) => `<th>${head(c, colsEn[i])}</th>`).join('')}</tr></thead>
    <tbody>${rows}</tbody></table>`;
}

function matrixTable(t) {
  const cols = t.cols || [];
  const colsEn = t.cols_en || [];
  const base = Number.isInteger(t.base) ? t.base : -1;
  const headCells = cols.map((c, i) => {
    const mark = i === base ? ' base' : '';
    return `<th class="${mark.trim()}">${head(c, colsEn[i] && colsEn[i] !== c ? colsEn[i] : '')}${
      i === base ? `<span class="base-tag">${esc(pair('当前口径', 'current basis')[0])}</span>` : ''}</th>`;
  }).join('');
  const rows = (t.rows || []).map((row) => {
    if (row.section) return `<tr class="section"><td colspan="${cols.length}">${biLines(row.section)}</td></tr>`;
    const cells = row.cells.map((c, i) => {
      const text = String(c ?? '');
      const star = text.includes('★');
      const cls = [i === 0 ? 'item' : 'num', i === base ? 'base' : '', star ? 'star' : ''].filter(Boolean).join(' ');
      return `<td class="${cls}">${biLines(text)}</td>`;
    }).join('');
    return `<tr class="${esc(row.cls || '')}">${cells}</tr>`;
  }).join('');
  return `<table class="grid matrix-table"><thead><tr>${headCells}</tr></thead><tbody>${rows}</tbody></table>`;
}

function titled(t, inner) {
  // A footer is a message of the catalog, or (the cost-of-capital pack) a text with its messages beside it.
  const text = t.footer && typeof t.footer === 'object' ? problemHtml(t.footer) : escLines(footerText(t));
  const footer = t.footer ? `<p class="table-footer">${text}</p>` : '';
  return `<section class="struct" data-type="${esc(t.type)}"><h3>${bi(t.title, t.title_en)}</h3>
    <div class="scroll">${inner}</div>${footer}</section>`;
}

export function structuredHtml(t) {
  switch (t.type) {
    case 'def': return titled(t, defTable(t));
    case 'matrix': return titled(t, matrixTable(t));
    case 'combo':
      return `<div class="combo"><h2 class="combo-title">${bi(t.title, t.title_en)}</h2>${
        (t.sections || []).map(structuredHtml).join('')}</div>`;
    case 'glossary': {
      // Rows: term, English name, the name as a label, the note as a label or
      // a message. In another main language than Chinese the names' column is
      // headed "name" and shows them in that language.
      const local = languages().main !== 'zh';
      const nameCol = t.name_col && typeof t.name_col === 'object' ? t.name_col : null;
      const colsEn = t.cols_en || [];
      const heads = (t.cols || []).map((c, i) =>
        (local && i === 2 && nameCol ? head(nameCol.label, nameCol.label_en) : head(c, colsEn[i])));
      const cell = (c, i) => {
        if (!c || typeof c !== 'object') return esc(String(c ?? ''));
        if (i === 2 && typeof c.label === 'string') return esc(local ? tr(c.label, c.label_en) : c.label);
        return wordsHtml(c) ?? esc(String(c.t ?? ''));
      };
      const rows = (t.rows || []).map((r) =>
        `<tr>${r.map((c, i) => `<td class="${i === 0 ? 'term' : ''}">${cell(c, i)}</td>`).join('')}</tr>`).join('');
      return titled(t, `<table class="grid glossary-table"><thead><tr>${
        heads.map((h) => `<th>${h}</th>`).join('')}</tr></thead><tbody>${rows}</tbody></table>`);
    }
    default:
      return `<p class="muted">${esc(t.title || '')}</p>`;
  }
}

export function renderStructured(container, t) {
  container.innerHTML = structuredHtml(t);
}
