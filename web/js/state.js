// The page's state, shared by the controller (app.js) and the modules that act
// for it (market data, dialogs).

// Page-only keys that the defaults do not carry, with the page's initial choice.
export const PAGE_DEFAULTS = { ui_lang: '中文 (zh)', ui_lang2: 'English 英语 (en)', display_ccy: '人民币 CNY' };

export const S = {
  schema: null,
  defaults: {},
  result: null,
  tab: 'overview',
  annual: null,
  rendered: new Set(),
  fileName: '',
  dirty: false,
  live: null,
  cmp: { scenarios: {}, sensitivity: {}, term: {} },
  sensMetric: 'irr',
  own: [],
  risk: { options: null, result: null, job: '', metric: 'project_irr' },
  scenario: '',
  started: false,
  problems: [],
  failed: false,
  computedKey: '', // the values of the result shown
  computedValues: null,
  baseCards: null, // the cards of the result before the last change
};
