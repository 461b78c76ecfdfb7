// Messages of the back end: a stable code with arguments (a failure, a
// problem of the form or of the results, a goal-seek note), written here in
// the interface language (with the secondary language beside it) from the
// catalog the schema carries. Nothing here reads the wording of a message.
import { esc } from './escape.js';
import { isChinese, languages, pair } from './lang.js';
import { fmtNum, fmtPct } from './format.js';
import { fill } from './template.js';
import { unitText } from './units.js';

let templates = {};
let labelOfKey = () => null;

// The catalog of the schema answer: code -> {zh, en}.
export function setTemplates(messages) {
  templates = messages || {};
}

// How a field key is named: key -> {label, label_en}, or null.
export function setFieldNames(lookup) {
  labelOfKey = lookup;
}

export function hasMessage(code) {
  return typeof code === 'string' && Object.prototype.hasOwnProperty.call(templates, code);
}

// A name in one side's language, the main one where the other has none.
const pairSide = (zh, en, side) => { const [main, sub] = pair(zh || '', en || ''); return side === 0 ? main : sub || main; };

// A figure argument {number, decimals, percent | u}: the number with its
// decimals, then "%" or a space and the unit's text (as the back end writes it).
function figureText(figure, language) {
  const decimals = Number.isInteger(figure.decimals) ? Math.min(Math.max(figure.decimals, 0), 17) : 2;
  if (figure.percent === true) return fmtPct(figure.number, decimals);
  const unit = figure.u ? unitText(figure.u, language) : '';
  return fmtNum(figure.number, decimals) + (unit ? ' ' + unit : '');
}

// One side's text of a message: `side` 0 is the main language, 1 the secondary.
function sideText(message, side) {
  const t = templates[message.code];
  const tmpl = pair(t.zh, t.en)[side];
  if (!tmpl) return '';
  const a = message.args || {};
  const language = side === 0 ? languages().main : languages().sub;
  const values = {};
  for (const [name, value] of Object.entries(a)) {
    if (Array.isArray(value)) values[name] = value.map(String).join(isChinese(language) ? '、' : ', ');
    else if (value && typeof value === 'object' && hasMessage(value.code)) values[name] = sideText(value, side) || sideText(value, 0);
    else if (value && typeof value === 'object' && typeof value.number === 'number') values[name] = figureText(value, language);
    else if (value && typeof value === 'object' && 'label' in value) values[name] = pairSide(value.label, value.label_en, side);
    else if (value && typeof value === 'object' && typeof value.unit === 'string') values[name] = unitText(value, language);
    else values[name] = value ?? '';
  }
  const named = typeof a.label === 'string' ? { label: a.label, label_en: a.label_en } : (a.key ? labelOfKey(a.key) : null);
  if (named) values.label = pairSide(named.label, named.label_en, side);
  if (a.range !== undefined) values.range = a.range + (values.unit ? ' ' + values.unit : '');
  return fill(tmpl, values);
}

// [main text, secondary text or ''] of a message {code, args, message|error};
// an argument {label, label_en} is a name shown in each side's language, an
// argument {unit, ccy, scale} a unit descriptor written in it (units.js), an
// argument {number, decimals, percent | u} a figure with its unit;
// a code the catalog does not know shows the text the back end sent.
export function problemTexts(message) {
  if (!message || !hasMessage(message.code)) return [String((message && (message.message || message.error)) || ''), ''];
  const main = sideText(message, 0);
  const sub = languages().sub === 'none' ? '' : sideText(message, 1);
  return [main, sub === main ? '' : sub];
}

// The main-language text of a message of the catalog.
export function messageText(code, args = {}) {
  return problemTexts({ code, args })[0];
}

export function problemHtml(problem) {
  const [main, sub] = problemTexts(problem);
  return `<span class="t-main"><bdi>${esc(main)}</bdi></span>${sub ? `<span class="t-sub"><bdi>${esc(sub)}</bdi></span>` : ''}`;
}
