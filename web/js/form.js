// The parameter form: groups of fields drawn from the schema, visibility
// rules, per-option notes, hints, units and the derived rows. The view never
// calls the bridge; the controller binds handlers and feeds it values.
import { esc, escLines } from './escape.js';
import { bi, flat, pair, tr, languages, langCode } from './lang.js';
import { moved, unitMarkup } from './units.js';
import { capacityWords, inputUnit, presetSettings, techLabel, techUnit } from './schema_fields.js';
import { countryName, currencyName, languageName } from './intl.js';
import { plainNumberText } from './format.js';
import { messageText, problemHtml } from './problems.js';
import { fill } from './template.js';

const WACC_SELECT_KEYS = new Set(['wacc_country', 'wacc_sector', 'wacc_ccy', 'rd_method']);
const NUMERIC_KINDS = new Set(['int', 'float', 'pct']);
const SELF_NAMED_KEYS = new Set(['ui_lang', 'ui_lang2', 'display_ccy', 'model_ccy']);

let schema = null;
let root = null;
let fieldOptions = {};
let derivedMoney = null; // the money descriptor of the derived rows: the display currency
const fields = new Map(); // key -> { def, group, row, input, noteEl, unitEl }
const rulesByKey = new Map();
const dependents = new Map(); // driver -> [keys]
let changeHandler = () => {};
let filterText = '';

export function bindChange(handler) {
  changeHandler = handler;
}

function choiceOptions(key) {
  if (WACC_SELECT_KEYS.has(key)) {
    const text = key === 'wacc_country' ? countryText : optionText;
    return (fieldOptions[key] || []).map((o) => ({ value: String(o.v), text: text(o) }));
  }
  const labels = schema.choices[key] || [];
  // Language and currency labels already name themselves in two languages.
  if (SELF_NAMED_KEYS.has(key)) return labels.map((label) => ({ value: label, text: selfNamedText(key, label) }));
  const en = (schema.choicesEn && schema.choicesEn[key]) || [];
  return labels.map((label, i) => ({ value: label, text: flat(label, en[i] || '', ' / ') }));
}


// Outside Chinese, a currency is named by the locale data beside its code, and
// a language by its own name ("English 英语 (en)" -> "English — английский (en)").
export function languageLabel(label) {
  return selfNamedText('ui_lang', label);
}

function selfNamedText(key, label) {
  const { main } = languages();
  if (main === 'zh') return label;
  if (key === 'display_ccy' || key === 'model_ccy') {
    const code = /([A-Z]{3})$/.exec(label)?.[1];
    return code ? `${currencyName(main, code)} ${code}` : label;
  }
  const code = langCode(label, '');
  if (!code || code === 'none') return tr(label, label);
  const named = label.replace(/\s*\([^)]*\)$/, '');
  const own = named.replace(/\s+[\u3400-\u9fff]+$/, '').trim() || named;
  const local = languageName(main, code);
  return `${own}${local && local !== own ? ' — ' + local : ''} (${code})`;
}

// A country of the reference data ("中国 China（A1）", value "China") in the
// interface language, keeping the rating in brackets.
function countryText(o) {
  const { main, sub } = languages();
  const t = String(o.t ?? o.v);
  if (main === 'zh') return t;
  const rating = /（([^）]*)）$/.exec(t)?.[1];
  const name = countryName(main, String(o.v));
  const en = sub === 'en' && name !== String(o.v) ? ` / ${o.v}` : '';
  return `${name}${en}${rating ? ` (${rating})` : ''}`;
}

function optionText(o) {
  const { main, sub } = languages();
  const t = String(o.t ?? o.v);
  const tEn = o.t_en ? String(o.t_en) : '';
  if (!tEn) return t;
  if (main === 'zh') return sub === 'en' ? t + ' / ' + tEn : t;
  // A currency of the market data: its name from the locale data, the figures as sent.
  if (o.name_en && /^[A-Z]{3}$/.test(String(o.v))) return tEn.replace(o.name_en, currencyName(main, String(o.v)));
  return tr(t, tEn);
}

function inputHtml(def) {
  const id = 'f-' + def.key;
  if (def.kind === 'choice') {
    const opts = choiceOptions(def.key)
      .map((o) => `<option value="${esc(o.value)}">${esc(o.text)}</option>`)
      .join('');
    return `<select id="${esc(id)}" name="${esc(def.key)}">${opts}</select>`;
  }
  const numeric = NUMERIC_KINDS.has(def.kind);
  // A blank number field computes with its default: the placeholder shows which.
  const fallback = schema.defaults ? schema.defaults[def.key] : undefined;
  let placeholder = '';
  if (def.key === 'storage_elec_price') placeholder = tr('留空＝保障收购电价', 'blank = guaranteed tariff');
  else if (numeric && fallback !== undefined && fallback !== '') {
    placeholder = fill(tr('留空＝默认值 {value}', 'blank = default {value}'), { value: fallback });
  }
  return `<input id="${esc(id)}" name="${esc(def.key)}" type="text" autocomplete="off" spellcheck="false"${
    numeric ? ' inputmode="decimal" class="num"' : ''}${placeholder ? ` placeholder="${esc(placeholder)}"` : ''}>`;
}

function hintHtml(def) {
  if (!def.hint && !def.hint_en) return '';
  const [main, sub] = pair(def.hint, def.hint_en);
  return `<div class="hint"><bdi>${escLines(main)}</bdi>${sub ? `<span class="t-sub"><bdi>${escLines(sub)}</bdi></span>` : ''}</div>`;
}

function labelHtml(def) {
  const { label, label_en: en } = techLabel(def);
  return bi(label, en);
}

// A derived row's formula with the capacity the technology names.
function derivedHint(row) {
  const [zh, en] = capacityWords();
  const [main, sub] = pair(row.hint, row.hint_en);
  const [capMain, capSub] = pair(zh, en);
  return [fill(main, { capacity: capMain }), sub ? fill(sub, { capacity: capSub || capMain }) : ''].filter(Boolean).join('\n');
}

function derivedUnit(row) {
  return unitMarkup(techUnit(moved(row.u, derivedMoney)));
}

function fieldHtml(def) {
  const hasHint = Boolean(def.hint || def.hint_en);
  return `<div class="field" data-key="${esc(def.key)}" data-kind="${esc(def.kind)}">
    <label class="f-label" for="f-${esc(def.key)}"><span class="f-label-text">${labelHtml(def)}</span>${
      hasHint ? `<button type="button" class="hint-btn" tabindex="-1" aria-label="${esc(tr('说明', 'Hint'))}" title="${esc(flat(def.hint, def.hint_en, '\n'))}">?</button>` : ''}</label>
    <div class="f-input">${inputHtml(def)}<span class="f-unit">${unitMarkup(inputUnit(def))}</span></div>
    <div class="f-note" hidden></div>
    <div class="f-error" role="alert" hidden></div>
    ${hintHtml(def)}
  </div>`;
}

function derivedRowHtml(row) {
  return `<div class="derived-row" data-dkey="${esc(row.key)}" title="${esc(derivedHint(row))}">
    <span class="d-label">${bi(row.label, row.label_en)}</span>
    <span class="d-value" data-dvalue="${esc(row.key)}">—</span>
    <span class="d-unit" data-dunit="${esc(row.key)}">${derivedUnit(row)}</span>
  </div>`;
}

export function render(container, theSchema, options) {
  schema = theSchema;
  root = container;
  fieldOptions = options || schema.fieldOptions || {};
  rulesByKey.clear();
  dependents.clear();
  for (const rule of schema.rules || []) {
    rulesByKey.set(rule.key, rule);
    if (!dependents.has(rule.driver)) dependents.set(rule.driver, []);
    dependents.get(rule.driver).push(rule.key);
  }
  const derived = schema.derivedFields || {};
  const parts = schema.groups.map((group, gi) => {
    const rows = derived[group.title] || [];
    const under = new Map();
    const loose = [];
    for (const row of rows) {
      if (row.under) {
        if (!under.has(row.under)) under.set(row.under, []);
        under.get(row.under).push(row);
      } else loose.push(row);
    }
    const body = group.fields.map((def) => {
      const extra = (under.get(def.key) || []).map(derivedRowHtml).join('');
      return fieldHtml(def) + (extra ? `<div class="derived under" data-under="${esc(def.key)}">${extra}</div>` : '');
    }).join('');
    const looseHtml = loose.length
      ? `<div class="derived loose"><div class="derived-head">${bi('派生参数（只读）', 'Derived (read-only)')}</div>${loose.map(derivedRowHtml).join('')}</div>`
      : '';
    const extraSlot = gi === schema.groups.length - 1 ? '<div class="group-extra" id="market-slot"></div>' : '';
    return `<details class="group" id="group-${gi}" data-group="${gi}" open>
      <summary><span class="g-num">${gi + 1}</span>${bi(group.title, group.title_en)}<span class="g-count"></span></summary>
      <div class="group-body">${body}${looseHtml}${extraSlot}</div>
    </details>`;
  });
  const values = fields.size ? getValues() : null;
  container.innerHTML = parts.join('');
  fields.clear();
  schema.groups.forEach((group, gi) => {
    for (const def of group.fields) {
      const row = container.querySelector(`.field[data-key="${CSS.escape(def.key)}"]`);
      fields.set(def.key, {
        def, group: gi, row,
        input: row.querySelector('input,select'),
        noteEl: row.querySelector('.f-note'),
        errorEl: row.querySelector('.f-error'),
        unitEl: row.querySelector('.f-unit'),
      });
    }
  });
  container.oninput = (event) => onEdit(event, false);
  container.onchange = (event) => onEdit(event, true);
  if (values) setValues(values);
  applyRules();
  applyFilter();
}

function onEdit(event, committed) {
  const input = event.target;
  const key = input && input.name;
  if (!key || !fields.has(key)) return;
  const field = fields.get(key);
  // Selects report through "change" only; text inputs through both.
  if (field.def.kind === 'choice' && !committed) return;
  if (field.def.kind !== 'choice' && committed) return;
  validateField(key);
  if (field.def.kind === 'choice') {
    updateNote(key);
    if (dependents.has(key)) applyRules();
  }
  changeHandler(key, input.value, field.def.kind === 'choice');
}

// Bounds in form units as the schema's range rules give them; a missing bound
// is the general magnitude the back end holds every number to.
const MAX_MAGNITUDE = 1e9;
function boundsOf(key, rule) {
  let hi = rule.hi === null ? MAX_MAGNITUDE : rule.hi;
  if (rule.hi_key) {
    const other = fields.get(rule.hi_key);
    const otherText = other ? other.input.value : '';
    const plain = plainNumberText(otherText, other && other.def.kind === 'pct');
    const fallback = schema.defaults ? schema.defaults[rule.hi_key] : undefined;
    const v = otherText.trim() === '' ? Number(fallback) : Number(plain);
    if (!Number.isFinite(v)) return null;
    hi += rule.hi_factor * (other && other.def.kind === 'int' ? Math.trunc(v) : v);
  }
  return { lo: rule.lo === null ? -MAX_MAGNITUDE : rule.lo, hi, loOpen: rule.lo_open, hiOpen: rule.hi_open };
}

function holds(b, v) {
  return (b.loOpen ? v > b.lo : v >= b.lo) && (b.hiOpen ? v < b.hi : v <= b.hi);
}

function boundText(v) {
  const text = String(Number(v.toPrecision(12)));
  if (/e/i.test(text)) return text;
  const [int, frac] = text.split('.');
  const sign = int.startsWith('-') ? '-' : '';
  const grouped = int.replace('-', '').replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  return sign + grouped + (frac ? '.' + frac : '');
}

// The same text as the back end: "1–25", "0–<100", ">0–100,000", "≥0", "≤2".
function rangeText(b, v) {
  const showLo = b.lo > -MAX_MAGNITUDE || v < b.lo;
  const showHi = b.hi < MAX_MAGNITUDE || v > b.hi;
  const lo = (b.loOpen ? '>' : '') + boundText(b.lo);
  const hi = (b.hiOpen ? '<' : '') + boundText(b.hi);
  if (showLo && showHi) return lo + '–' + hi;
  if (showLo) return (b.loOpen ? '' : '≥') + lo;
  if (showHi) return (b.hiOpen ? '' : '≤') + hi;
  return '';
}

function fieldArgs(field, value) {
  const def = field.def;
  return { ...techLabel(def), unit: inputUnit(def), value };
}

// The problem of a number field as typed, before any round trip: no number,
// outside the hard bounds (an error) or outside the usual band (a warning).
function localProblem(field) {
  const typed = field.input.value.trim();
  if (typed === '') return null;
  const plain = plainNumberText(typed, field.def.kind === 'pct');
  if (plain === null) return { code: 'not_a_number', severity: 'error', args: fieldArgs(field, typed) };
  const rule = schema.limits && schema.limits[field.def.key];
  if (!rule) return null;
  const v = field.def.kind === 'int' ? Math.trunc(Number(plain)) : Number(plain);
  const hard = boundsOf(field.def.key, rule);
  if (hard && !holds(hard, v)) {
    return { code: 'out_of_range', severity: 'error', args: { ...fieldArgs(field, typed), range: rangeText(hard, v) } };
  }
  const soft = {
    lo: rule.soft_lo === null ? -Infinity : rule.soft_lo, hi: rule.soft_hi === null ? Infinity : rule.soft_hi,
    loOpen: false, hiOpen: false,
  };
  if (!holds(soft, v)) {
    return { code: 'unusual', severity: 'warning', args: { ...fieldArgs(field, typed), range: rangeText(soft, v) } };
  }
  return null;
}

function showProblem(field) {
  const problem = field.local || field.server || null;
  const error = Boolean(problem && problem.severity !== 'warning');
  field.row.classList.toggle('invalid', error);
  field.row.classList.toggle('warned', Boolean(problem) && !error);
  if (error) field.input.setAttribute('aria-invalid', 'true');
  else field.input.removeAttribute('aria-invalid');
  field.errorEl.innerHTML = problem ? problemHtml(problem) : '';
  field.errorEl.hidden = !problem;
}

function validateField(key) {
  const field = fields.get(key);
  if (!field || !NUMERIC_KINDS.has(field.def.kind)) return true;
  field.local = localProblem(field);
  // The back end's word on this field is out of date once the text changes.
  if (field.server && field.server.typed !== field.input.value.trim()) field.server = null;
  showProblem(field);
  return !field.local || field.local.severity === 'warning';
}

// The problems the back end reported for the current texts; a later report replaces them.
export function setProblems(problems) {
  for (const field of fields.values()) field.server = null;
  for (const problem of problems || []) {
    const field = fields.get(problem.key);
    if (!field || field.server) continue;
    field.server = { ...problem, typed: field.input.value.trim() };
  }
  for (const field of fields.values()) showProblem(field);
}

// The first field, in form order, that holds an error.
export function firstInvalid() {
  for (const [key, field] of fields) {
    const problem = field.local || field.server;
    if (problem && problem.severity !== 'warning') return key;
  }
  return null;
}

export function fieldProblem(key) {
  const field = fields.get(key);
  return field ? field.local || field.server || null : null;
}

export function hasLocalErrors() {
  for (const field of fields.values()) if (field.local && field.local.severity !== 'warning') return true;
  return false;
}

export function focusField(key) {
  const field = fields.get(key);
  if (!field) return;
  const details = field.row.closest('details');
  if (details) details.open = true;
  field.input.focus();
  field.row.scrollIntoView({ block: 'center' });
}

function ensureOption(select, value) {
  if ([...select.options].some((o) => o.value === value)) return;
  const option = document.createElement('option');
  option.value = value;
  option.textContent = value;
  option.dataset.foreign = '1';
  select.appendChild(option);
}

export function setValues(values) {
  for (const [key, value] of Object.entries(values || {})) {
    const field = fields.get(key);
    if (!field) continue;
    const text = value === null || value === undefined ? '' : String(value);
    if (field.input.tagName === 'SELECT') ensureOption(field.input, text);
    field.input.value = text;
  }
  for (const key of fields.keys()) {
    updateNote(key);
    validateField(key);
  }
  applyRules();
}

export function setValue(key, value) {
  setValues({ [key]: value });
}

export function getValues() {
  const out = {};
  for (const [key, field] of fields) {
    const text = field.input.value;
    out[key] = field.def.kind === 'text' ? text : text.trim();
  }
  return out;
}

export function getValue(key) {
  const field = fields.get(key);
  return field ? field.input.value : '';
}

// `fallback` names, per key, the value to take when the current one is no longer offered.
export function setFieldOptions(options, fallback = {}) {
  fieldOptions = { ...fieldOptions, ...(options || {}) };
  for (const key of WACC_SELECT_KEYS) {
    const field = fields.get(key);
    if (!field) continue;
    const current = field.input.value;
    field.input.innerHTML = choiceOptions(key)
      .map((o) => `<option value="${esc(o.value)}">${esc(o.text)}</option>`)
      .join('');
    const offered = [...field.input.options].some((o) => o.value === current);
    if (current && !offered && fallback[key] !== undefined) field.input.value = fallback[key];
    else if (current) {
      ensureOption(field.input, current);
      field.input.value = current;
    }
    updateNote(key);
  }
  applyRules();
}

function updateNote(key) {
  const field = fields.get(key);
  if (!field || field.def.kind !== 'choice') return;
  const value = field.input.value;
  if (key === 'scenario') { presetNote(field, value); return; }
  const zh = schema.notes && schema.notes[key] ? schema.notes[key][value] : '';
  const en = schema.notesEn && schema.notesEn[key] ? schema.notesEn[key][value] : '';
  if (!zh && !en) {
    field.noteEl.hidden = true;
    field.noteEl.innerHTML = '';
    return;
  }
  field.noteEl.hidden = false;
  field.noteEl.innerHTML = bi(zh || en, en || '');
}

// The scenario field says what the chosen preset writes.
function presetNote(field, name) {
  const sets = presetSettings(name);
  field.noteEl.hidden = false;
  field.noteEl.textContent = sets ? messageText('page.preset_field', { sets }) : messageText('page.preset_field_base');
}

function ruleHolds(key, seen = new Set()) {
  const rule = rulesByKey.get(key);
  if (!rule) return true;
  if (seen.has(key)) return true;
  seen.add(key);
  const driver = fields.get(rule.driver);
  if (!driver) return true;
  // A field whose driver is itself out of play is out of play as well.
  if (!ruleHolds(rule.driver, seen)) return false;
  return rule.values.map(String).includes(driver.input.value);
}

export function applyRules() {
  for (const [key, field] of fields) {
    const on = ruleHolds(key);
    field.row.classList.toggle('off', !on);
    const under = root.querySelector(`.derived.under[data-under="${CSS.escape(key)}"]`);
    if (under) under.classList.toggle('off', !on);
  }
  updateCounts();
}

function updateCounts() {
  for (const details of root.querySelectorAll('details.group')) {
    const shown = details.querySelectorAll('.field:not(.off):not(.filtered)').length;
    details.querySelector('.g-count').textContent = String(shown);
  }
}

export function setFilter(text) {
  filterText = String(text || '').trim().toLowerCase();
  applyFilter();
}

function applyFilter() {
  for (const [key, field] of fields) {
    const hay = (key + ' ' + field.def.label + ' ' + (field.def.label_en || '')).toLowerCase();
    field.row.classList.toggle('filtered', Boolean(filterText) && !hay.includes(filterText));
  }
  for (const details of root.querySelectorAll('details.group')) {
    const any = details.querySelector('.field:not(.filtered)');
    details.classList.toggle('filtered', Boolean(filterText) && !any);
    if (filterText && any) details.open = true;
  }
  updateCounts();
}

// `money`: the money descriptor of the results (the derived rows); the
// inputs keep the model's currency.
export function setUnits(money = derivedMoney) {
  derivedMoney = money;
  for (const field of fields.values()) {
    field.unitEl.innerHTML = unitMarkup(inputUnit(field.def));
    const label = field.row.querySelector('.f-label-text');
    if (label) label.innerHTML = labelHtml(field.def);
  }
  const derived = schema.derivedFields || {};
  for (const rows of Object.values(derived)) {
    for (const row of rows) {
      const el = root.querySelector(`[data-dunit="${CSS.escape(row.key)}"]`);
      if (el) el.innerHTML = derivedUnit(row);
      const rowEl = root.querySelector(`[data-dkey="${CSS.escape(row.key)}"]`);
      if (rowEl) rowEl.title = derivedHint(row);
    }
  }
}

export function setDerived(values) {
  for (const el of root.querySelectorAll('[data-dvalue]')) {
    const v = values ? values[el.dataset.dvalue] : undefined;
    el.textContent = v === undefined || v === null || v === '' ? '—' : String(v);
  }
}

export function groupTitles() {
  return schema.groups.map((g, i) => ({ index: i, title: g.title, title_en: g.title_en }));
}

export function isField(key) {
  return fields.has(key);
}
