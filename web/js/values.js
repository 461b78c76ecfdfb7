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

// What autosave, profiles and project files keep: the form and the decision
// table's edits.
export function savedValues() {
  const edits = decision.getEdits();
  return Object.keys(edits).length ? { ...currentValues(), decision_edits: edits } : currentValues();
}

// A complete set of values: the defaults, the page's own keys, then `values`.
export function fullValues(values) {
  return { ...S.defaults, ...PAGE_DEFAULTS, ...(values || {}) };
}
