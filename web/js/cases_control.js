// The cases-side-by-side controller: the saved profiles to choose from, and
// the comparison of the chosen ones (the current form among them) run on the
// back end.
import { call } from './api.js';
import { tr } from './lang.js';
import * as cases from './cases.js';
import { answerError, errorText } from './errors.js';
import { fieldLabels } from './schema_fields.js';
import { currentValues } from './values.js';
import { S } from './state.js';

const $ = (id) => document.getElementById(id);

export function init() {
  cases.bind(compareCases);
}

export async function showCases() {
  const res = await call('profiles').catch(() => ({ ok: false }));
  cases.renderChooser($('cases-chooser'), res && res.ok ? res.items : []);
  // The last comparison, in the language now chosen.
  if (S.cases) cases.renderResult($('cases-result'), S.cases, fieldLabels());
}

async function compareCases(chosen) {
  const list = chosen.map((id) => (id ? { profile: id } : { name: tr('当前表单', 'Current form'), values: currentValues() }));
  try {
    const res = await call('compare_cases', list);
    if (!res || !res.ok) { cases.showError($('cases-chooser'), answerError(res)); return; }
    S.cases = { ...res, chosen };
    cases.renderResult($('cases-result'), S.cases, fieldLabels());
  } catch (error) {
    cases.showError($('cases-chooser'), errorText(error));
  }
}
