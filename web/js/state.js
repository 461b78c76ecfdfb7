// The page's state, shared by the controller (app.js) and the controller
// modules (js/*_control.js, js/history.js).

// Page-only keys that the defaults do not carry, with the page's initial choice.
export const PAGE_DEFAULTS = {
  ui_lang: '中文 (zh)', ui_lang2: 'English 英语 (en)', model_ccy: '人民币 CNY', amount_scale: '以万计', display_ccy: '人民币 CNY',
};

export const S = {
  schema: null,
  defaults: {},
  result: null,
  tab: 'overview',
  annual: null, // the key of the annual statement shown
  rendered: new Set(),
  fileName: '',
  dirty: false,
  live: null,
  cmp: { scenarios: {}, sensitivity: {}, term: {} },
  sensMetric: 'irr',
  own: [],
  fxRates: {}, // "my rate" per display currency code, kept with the project
  ccyCode: 'CNY', // the display currency the form's "my rate" belongs to
  risk: { options: null, result: null, job: '', metric: 'project_irr' },
  scenario: '',
  started: false,
  problems: [],
  failed: false,
  computedKey: '', // the values of the result shown
  computedValues: null,
  baseCards: null, // the cards of the result before the last change
};

// The schema answer's tables by their ASCII key ({name, key, name_en, type, …}):
// the page addresses a table by its key, the compute payload's `tables` is
// keyed by its `name`.
const tableByKey = new Map();

export function setTableList(list) {
  tableByKey.clear();
  for (const t of list || []) tableByKey.set(t.key, t);
}

// The schema's entry of a table key, or null.
export function tableEntry(key) {
  return tableByKey.get(key) || null;
}

// The name the compute payload keys a table by ('' for an unknown key).
export function tableName(key) {
  const t = tableByKey.get(key);
  return t ? t.name : '';
}

// A table of a compute payload by its key, or undefined.
export function tableOf(result, key) {
  const name = tableName(key);
  return result && result.tables && name ? result.tables[name] : undefined;
}
