// Units as data: a figure's unit is a descriptor {unit, ccy, scale} and its
// text comes from the unit catalog the schema delivers (code -> {q, zh, en})
// and the language packs (keyed by the Chinese pattern). In a pattern
// {money} is the currency at the amount's scale, {price} the currency itself.
import { esc } from './escape.js';
import { fill } from './template.js';
import { isChinese, languages, packOf, pair } from './lang.js';

let catalog = {};
let words = {};

export function setUnitCatalog(units, currencyWords) {
  catalog = units || {};
  words = currencyWords || {};
}

function patternIn(code, zh, en) {
  if (code === 'zh') return zh;
  const packed = packOf(code)[zh];
  if (packed) return packed;
  return isChinese(code) ? zh : en;
}

// The text of a unit descriptor in a language; '' for none or an unknown unit.
export function unitText(u, code = languages().main) {
  const def = u && catalog[u.unit];
  if (!def) return '';
  const pattern = patternIn(code, def.zh, def.en);
  if (!u.ccy) return pattern;
  let word = isChinese(code) ? words[u.ccy] || u.ccy : u.ccy;
  if (code === 'zh-TW') word = packOf(code)[word] || word;
  const scale = u.scale ? catalog[scaleCode(u.scale)] : null;
  const money = scale ? fill(patternIn(code, scale.zh, scale.en), { ccy: word }) : word;
  return fill(pattern, { money, price: word });
}

function scaleCode(factor) {
  return `scale.1e${Math.round(Math.log10(factor))}`;
}

// [main, secondary or ''] texts of a unit, like pair() of a label.
export function unitPair(u) {
  const { main, sub } = languages();
  const first = unitText(u, main);
  const second = sub === 'none' || sub === main ? '' : unitText(u, sub);
  return [first, second === first ? '' : second];
}

// A descriptor of `unit` in the currency and amount scale of an answer's
// currency record (its `money` descriptor): the same unit, other money.
export function inMoney(unit, money) {
  if (!money || !money.ccy) return unit ? { unit } : null;
  const def = catalog[unit];
  if (!def) return null;
  const u = { unit, ccy: money.ccy };
  if (def.q === 'money') u.scale = money.scale;
  return u;
}

// A unit's descriptor moved to the currency of `money`, for a field whose
// schema descriptor is in the model's own currency.
export function moved(u, money) {
  return u && u.ccy ? inMoney(u.unit, money) : u;
}

// [main, sub] of a label with its unit in brackets, each side in its language.
export function labelUnitPair(zh, en, u) {
  const { main, sub } = languages();
  const [first, second] = pair(zh, en);
  const withUnit = (text, code) => {
    const unit = unitText(u, code);
    if (!text || !unit) return text;
    return isChinese(code) ? `${text}（${unit}）` : `${text} (${unit})`;
  };
  return [withUnit(first, main), second ? withUnit(second, sub) : ''];
}

// Markup of a unit: the main language's text, the secondary's in a lighter span.
export function unitMarkup(u) {
  const [main, sub] = unitPair(u);
  if (!main) return '';
  const second = sub ? `<span class="u-sub"><bdi>${esc(sub)}</bdi></span>` : '';
  return `<span class="u-main"><bdi>${esc(main)}</bdi></span>${second}`;
}
