// Interface languages. Every text the page shows has a Chinese form and an
// English form; other languages come from the language pack that the bridge
// hands over (Chinese text -> translation). The main language is shown
// first, the secondary language beside it when one is chosen.
import { escLines } from './escape.js';
import { countText } from './intl.js';

const state = { main: 'zh', sub: 'en', mainPack: {}, subPack: {} };

// The interface-language options of the form, label -> code, from the
// schema's ui_lang and ui_lang2 choices (setLanguageOptions).
const optionCodes = new Map();

// The code a language label names: in brackets at its end, ASCII "(en)" or
// full-width "（en）", or the text itself when it is a bare code.
function namedCode(text) {
  const bracket = /(?:\(([A-Za-z-]{2,5})\)|（([A-Za-z-]{2,5})）)$/.exec(text);
  if (bracket) return bracket[1] || bracket[2];
  return /^[A-Za-z-]{2,5}$/.test(text) ? text : '';
}

// Takes the language options of the schema. The secondary list is the main
// list with the no-second-language option: an option the main list does not
// offer is that one, code "none".
export function setLanguageOptions(mainLabels, secondLabels) {
  optionCodes.clear();
  const offered = new Set();
  for (const label of mainLabels || []) {
    const text = String(label).trim();
    offered.add(text);
    const code = namedCode(text);
    if (code) optionCodes.set(text, code);
  }
  for (const label of secondLabels || []) {
    const text = String(label).trim();
    if (!offered.has(text)) optionCodes.set(text, 'none');
  }
}

// The code of a language setting, by the back end's rule: the label of an
// option of the form gives that option's code; otherwise a code in brackets
// at the end or a bare code; an empty or unknown setting gives `fallback`.
export function langCode(label, fallback) {
  const text = String(label ?? '').trim();
  if (!text) return fallback;
  return optionCodes.get(text) || namedCode(text) || fallback;
}

export function setLanguages(main, sub, mainPack, subPack, mainFallback) {
  // A language without a pack shows the page's own Chinese and English texts.
  if (mainFallback && main !== 'zh' && main !== 'en') {
    state.main = 'zh';
    state.sub = sub === 'none' || sub === main || sub === 'zh' ? 'en' : sub;
  } else {
    state.main = main;
    state.sub = sub;
  }
  state.mainPack = mainPack || {};
  state.subPack = subPack || {};
  document.documentElement.lang = state.main === 'zh' ? 'zh-CN' : state.main;
  document.documentElement.dir = state.main === 'ar' ? 'rtl' : 'ltr';
}

// Whether a language code writes Chinese ("zh" or "zh-TW").
export function isChinese(code) {
  return code === 'zh' || code === 'zh-TW';
}

export function languages() {
  return { main: state.main, sub: state.sub };
}

// The pack's text for a text holding numbers: each number stands for {0}, {1} …
// in the key ("运营期 {0} 年") and goes back into the translation.
const NUMBER = /\d{4}-\d{2}-\d{2}|[+-]?\d+(?:[.,]\d+)*%?/g;
function patterned(pack, text) {
  const numbers = [];
  const key = text.replace(NUMBER, (m) => `{${numbers.push(m) - 1}}`);
  return numbers.length && pack[key] ? pack[key].replace(/\{(\d+)\}/g, (_, i) => numbers[i]) : '';
}

function textIn(code, pack, zh, en) {
  if (!zh) return en || '';
  if (code === 'zh') return zh;
  if (pack[zh]) return pack[zh];
  const numbered = patterned(pack, zh);
  if (numbered) return numbered;
  if (code === 'zh-TW') return zh;
  return en || zh;
}

// The pack of the main or the secondary language ({} for another).
export function packOf(code) {
  return code === state.main ? state.mainPack : code === state.sub ? state.subPack : {};
}

// A text in the main or the secondary language.
export function textOf(code, zh, en) {
  return textIn(code, packOf(code), zh, en);
}

// [main text, secondary text or ''] of a Chinese text and its English form.
export function pair(zh, en) {
  const main = textIn(state.main, state.mainPack, zh, en);
  const sub = state.sub === 'none' || state.sub === state.main ? '' : textIn(state.sub, state.subPack, zh, en);
  return [main, sub === main ? '' : sub];
}

// A count in the main language with the plural form it needs: where the
// language has such forms the pack holds one word per plural category, keyed
// by the Chinese word, '#' and the category; else the word's plain translation.
const PLURAL_CATEGORIES = ['zero', 'one', 'two', 'few', 'many', 'other'];
export function count(n, zh, en) {
  const pack = state.main === 'zh' ? {} : state.mainPack;
  const forms = { other: textIn(state.main, pack, zh, en) };
  for (const category of PLURAL_CATEGORIES) if (pack[`${zh}#${category}`]) forms[category] = pack[`${zh}#${category}`];
  return countText(state.main === 'zh' ? 'zh-CN' : state.main, Number(n), forms);
}



// Main text only, for attributes and short places.
export function tr(zh, en) {
  return pair(zh, en)[0];
}

// Both texts on one line, for places that hold plain text only (option labels, titles).
export function flat(zh, en, sep = ' · ') {
  return oneLine(pair(zh, en), sep);
}

// [main, sub] on one line. On a right-to-left page each part is isolated
// (U+2068 … U+2069) so that an English part keeps its brackets and the parts
// keep their order.
export function oneLine([main, sub], sep) {
  if (!sub) return main;
  return document.documentElement.dir === 'rtl' ? `\u2068${main}\u2069${sep}\u2068${sub}\u2069` : main + sep + sub;
}

// Markup: the main text, then the secondary text in a lighter span. Each
// text sits in <bdi> so that it reads in its own direction (English beside
// Arabic keeps its brackets) while its span keeps the page's side.
export function bi(zh, en, cls = '') {
  return markup(pair(zh, en), cls);
}

export function markup([main, sub], cls = '') {
  const subHtml = sub ? `<span class="t-sub"><bdi>${escLines(sub)}</bdi></span>` : '';
  return `<span class="t-main${cls ? ' ' + cls : ''}"><bdi>${escLines(main)}</bdi></span>${subHtml}`;
}

// A text the back end wrote with its Chinese line first and the English line
// after a line break ("2 建设期利息\nConstruction Interest"): shown like the
// page's own texts, through the language packs; a leading section number
// stays in front and is not part of the looked-up text.
const CJK = /[\u3400-\u9fff]/;
const NUMBERING = /^(\d+(?:\.\d+)*[.、]?\s+)([A-Za-z\u3400-\u9fff].*)$/s;
export function biLines(text) {
  const [first, ...rest] = String(text ?? '').split('\n');
  let en = rest.join('\n');
  if (!CJK.test(first)) return escLines(String(text ?? ''));
  const numbered = NUMBERING.exec(first);
  const number = numbered ? numbered[1] : '';
  const zh = numbered ? numbered[2] : first;
  if (number && en.startsWith(number)) en = en.slice(number.length);
  const [main, sub] = pair(zh, en);
  const subHtml = sub ? `<span class="t-sub"><bdi>${escLines(sub)}</bdi></span>` : '';
  if (!subHtml && !number) return escLines(main);
  return `<span class="t-main"><bdi>${escLines(number + main)}</bdi></span>${subHtml}`;
}


