// The case's values as the controllers send and keep them: the form with the
// user's own scenarios, and what autosave, profiles and project files keep.
import * as form from './form.js';
import * as decision from './decision.js';
import { PAGE_DEFAULTS, S } from './state.js';

// The form values, with the user's own scenarios kept beside them.
export function currentValues() {
  const values = form.getValues();
  if (S.own.length) values.own_scenarios = S.own;
  return values;
}

// The code of a display-currency choice ("美元 USD" -> "USD").
export function currencyCode(label) {
  return String(label ?? '').trim().split(/\s+/).pop() || 'CNY';
}

// What autosave, profiles and project files keep: the form, the decision
// table's edits and "my rate" of every currency it was given for.
export function savedValues() {
  const values = currentValues();
  const edits = decision.getEdits();
  if (Object.keys(edits).length) values.decision_edits = edits;
  if (Object.keys(S.fxRates).length) values.fx_user_rates = { ...S.fxRates };
  return values;
}

// "My rate" of the form, kept for the currency it was given for.
export function keepOwnRate(value) {
  const rate = String(value ?? '').trim();
  if (rate) S.fxRates[S.ccyCode] = rate;
  else delete S.fxRates[S.ccyCode];
}

// The display currency changed: the form shows "my rate" of the new one, if
// it was ever given.
export function ownRateFor(label) {
  S.ccyCode = currencyCode(label);
  return S.fxRates[S.ccyCode] ?? '';
}

// "My rate" of every currency from saved values (a project, a profile, the autosave).
export function restoreOwnRates(values) {
  const rates = values && values.fx_user_rates;
  S.fxRates = {};
  if (rates && typeof rates === 'object' && !Array.isArray(rates))
    for (const [code, rate] of Object.entries(rates)) if (/^[A-Z]{3}$/.test(code) && String(rate).trim()) S.fxRates[code] = String(rate);
  S.ccyCode = currencyCode(values && values.display_ccy);
  if (values && values.fx_user_rate !== undefined && String(values.fx_user_rate).trim()) S.fxRates[S.ccyCode] = String(values.fx_user_rate);
}

// A complete set of values: the defaults, the page's own keys, then `values`.
export function fullValues(values) {
  return { ...S.defaults, ...PAGE_DEFAULTS, ...(values || {}) };
}
