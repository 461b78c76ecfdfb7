// The goal-seek controller: a request of the Solve panel goes to the back
// end, its answer back to the panel; "apply" puts the solved value on the
// form as a change of the user's.
import { call } from './api.js';
import { bi } from './lang.js';
import * as form from './form.js';
import * as solve from './solve.js';
import * as status from './status.js';
import { errorText } from './errors.js';
import { fieldLabel } from './schema_fields.js';
import { currentValues } from './values.js';
import { messageText } from './problems.js';

// `onFieldChange(key, value, committed, label)`: the controller's handling of a form change.
export function init({ onFieldChange }) {
  solve.bindSolve(runSolve);
  solve.bindApply((key, text) => {
    form.setValue(key, text);
    onFieldChange(key, text, true, () => messageText('page.solve_step', { field: fieldLabel(key), value: text }));
    status.toast('info', bi('已应用到表单', 'Applied to the form'));
  });
}

async function runSolve(request) {
  try {
    solve.showAnswer(await call('solve', currentValues(), request.target, request.value, request.driver));
  } catch (error) {
    solve.showAnswer({ ok: false, error: errorText(error) });
  }
}
