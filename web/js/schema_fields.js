// The form's fields as the schema answer describes them: a field's label and
// unit in the interface language, and the table of all fields that the risk
// and cases views name inputs by.
import { isChinese, languages, tr } from './lang.js';
import { S } from './state.js';
import { moved, unitText } from './units.js';

function fieldOf(key) {
  for (const group of S.schema.groups) {
    const f = group.fields.find((x) => x.key === key);
    if (f) return f;
  }
  return null;
}

// A field's names {label, label_en} as the schema gives them, or null.
export function fieldNames(key) {
  const f = S.schema ? fieldOf(key) : null;
  return f ? techLabel(f) : null;
}

// A field's label in the main language, or its key.
export function fieldLabel(key) {
  const f = fieldOf(key);
  if (!f) return key;
  const { label, label_en: en } = techLabel(f);
  return tr(label, en);
}

// A choice value (the option's Chinese label, as the form keeps it) in the
// main language; any other value as it is.
export function choiceText(key, value) {
  const { label, label_en: en } = choiceNames(key, value);
  return en ? tr(label, en) : label;
}

// A choice value's names {label, label_en} (label_en empty when it has none),
// as a message argument that is written in each language.
export function choiceNames(key, value) {
  const text = String(value ?? '');
  const labels = (S.schema && S.schema.choices && S.schema.choices[key]) || [];
  const en = (S.schema && S.schema.choicesEn && S.schema.choicesEn[key]) || [];
  const i = labels.indexOf(text);
  return i >= 0 ? { label: labels[i], label_en: en[i] || '' } : { label: text, label_en: '' };
}

// The money of the inputs: the model's currency, whatever currency the
// results are shown in, and the amounts' scale.
export function inputMoney() {
  return S.inputMoney || { ccy: 'CNY', scale: 10000 };
}

// The words of the project's technology: a wind project has one rated
// capacity, and its prices are per W of it (the schema's technology record).
export function setTechnology(values) {
  const tech = S.schema && S.schema.technology;
  S.wind = Boolean(tech && values && values[tech.key] === tech.wind);
}

export function isWind() {
  return Boolean(S.wind);
}

// A unit as the technology words it.
export function techUnit(u) {
  const swap = S.wind && u && S.schema.technology.units[u.unit];
  return swap ? { ...u, unit: swap } : u;
}

// A field's {label, label_en} as the technology words it.
export function techLabel(def) {
  const own = S.wind && S.schema.technology.labels[def.key];
  return own || { label: def.label, label_en: def.label_en };
}

// The capacity a formula names, [zh, en].
export function capacityWords() {
  const words = S.schema && S.schema.technology && S.schema.technology.capacity[S.wind ? 'wind' : 'solar'];
  return words ? [words.zh, words.en] : ['', ''];
}

// A field's unit descriptor, in the money of the inputs.
export function inputUnit(f) {
  return f ? techUnit(moved(f.u, inputMoney())) : null;
}

// A metric's names {label, label_en}, as its card gives them.
export function metricNames(key) {
  const card = S.schema && (S.schema.cards || []).find((c) => c.key === key);
  return card ? { label: card.label, label_en: card.label_en } : { label: key, label_en: key };
}

// Which way a metric's change is for the better, as its card says:
// 'higher', 'lower' or 'neutral' (also for a key without a card).
export function metricMerit(key) {
  const card = S.schema && (S.schema.cards || []).find((c) => c.key === key);
  return (card && card.merit) || 'neutral';
}

// A field's unit as the form shows it, in the main language.
export function fieldUnit(key) {
  return unitText(inputUnit(fieldOf(key)));
}

// key -> {label, label_en, unit, unit_en, choices, choices_en} of every field.
export function fieldLabels() {
  const out = {};
  for (const group of S.schema.groups) {
    for (const f of group.fields) {
      out[f.key] = { ...techLabel(f), u: inputUnit(f),
        choices: (S.schema.choices && S.schema.choices[f.key]) || [], choices_en: (S.schema.choicesEn && S.schema.choicesEn[f.key]) || [] };
    }
  }
  return out;
}

// What a preset sets, in the main language: "input value unit" for each input
// it writes (a choice by its option's name); '' for a preset that sets none.
export function presetSettings(name) {
  const sets = (S.schema && S.schema.scenarioSets && S.schema.scenarioSets[name]) || [];
  const list = isChinese(languages().main) ? '；' : '; ';
  return sets.map(({ key, value }) => {
    const choice = S.schema.choices && S.schema.choices[key];
    if (choice) return `${fieldLabel(key)}: ${choiceText(key, value)}`;
    const unit = fieldUnit(key);
    return `${fieldLabel(key)} ${value}${unit ? ` ${unit}` : ''}`;
  }).join(list);
}
