// Annual statements and structured tables, drawn from their maps by type.
import { esc, escLines } from './escape.js';
import { bi, biLines, languages, message, pair, tr } from './lang.js';
import { countryName } from './intl.js';

function head(zh, en) {
  return bi(zh, en || '');
}

function numClass(text) {
  return String(text).startsWith('-') ? 'num neg' : 'num';
}

export function renderAnnual(container, name, table, ccy) {
  const cols = table.cols || [];
  const colsEn = table.cols_en || [];
  const unit = pair(ccy.unit, ccy.unit_en);
  const headCells = cols.map((c, i) =>
    `<th class="${i < 2 ? 'stick s' + i : ''}" scope="col">${head(c, colsEn[i])}</th>`).join('');
  const body = table.rows.map((row) => {
    const constr = Number(row.k) === 0;
    const cells = row.cells.map((text, i) => {
      if (i < 2) return `<th class="stick s${i}" scope="row">${esc(text)}${i === 1 && constr ? `<span class="tag">${esc(pair('建设', 'Build')[0])}</span>` : ''}</th>`;
      return `<td class="${numClass(text)}">${esc(text)}</td>`;
    }).join('');
    return `<tr class="${constr ? 'constr' : ''}">${cells}</tr>`;
  }).join('');
  container.innerHTML = `
    <div class="table-meta">
      <h3>${bi(name, table.name_en)}</h3>
      <span class="muted">${bi('金额单位', 'Amounts in')}：${esc(unit[0])}${unit[1] && !/[A-Z]{3}/.test(unit[0]) ? ' · ' + esc(unit[1]) : ''}</span>
      <span class="legend-constr">${bi('建设期', 'Construction years')}</span>
    </div>
    <div class="scroll annual"><table class="grid annual-table" data-table="${esc(name)}">
      <thead><tr>${headCells}</tr></thead><tbody>${body}</tbody></table></div>`;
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

function defTable(t) {
  const cols = t.cols || [];
  const colsEn = t.cols_en || [];
  const rows = (t.rows || []).map((row) => {
    if (row.section) return `<tr class="section"><td colspan="${cols.length}">${biLines(row.section)}</td></tr>`;
    const cells = row.cells.map((c, i) => {
      const cls = i === 1 ? numClass(c) : i === 0 ? 'item' : i === 3 ? 'note' : 'unit';
      return `<td class="${cls}">${cellHtml(c)}</td>`;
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
  const footer = t.footer ? `<p class="table-footer">${escLines(message(t.footer))}</p>` : '';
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
      // Rows: term, English name, Chinese name, note. In another main language
      // the Chinese name and the note are shown in that language.
      const local = languages().main !== 'zh';
      const cols = (t.cols || []).map((c, i) => (local && i === 2 ? '名称' : c));
      const colsEn = (t.cols_en || []).map((c, i) => (local && i === 2 ? 'Name' : c));
      const cell = (r, c, i) => (local && i === 2 ? tr(c, r[1]) : local && i === 3 ? tr(c, '') : c);
      const rows = (t.rows || []).map((r) =>
        `<tr>${r.map((c, i) => `<td class="${i === 0 ? 'term' : ''}">${esc(cell(r, c, i))}</td>`).join('')}</tr>`).join('');
      return titled(t, `<table class="grid glossary-table"><thead><tr>${
        cols.map((c, i) => `<th>${head(c, colsEn[i])}</th>`).join('')}</tr></thead><tbody>${rows}</tbody></table>`);
    }
    default:
      return `<p class="muted">${esc(t.title || '')}</p>`;
  }
}

export function renderStructured(container, t) {
  container.innerHTML = structuredHtml(t);
}
