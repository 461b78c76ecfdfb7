// Error display: the text of a failure, whether thrown or answered as
// {ok: false, error}, and the toast that shows it.
import { esc } from './escape.js';
import { tr } from './lang.js';
import * as status from './status.js';
import { hasMessage, problemTexts } from './problems.js';

// The message of a thrown error, or of a failed answer (`fallback` when it
// names none): in the interface language from its code when the catalog has
// it, else the text the back end sent.
export function errorText(failure, fallback = '') {
  if (failure && typeof failure === 'object') {
    if (hasMessage(failure.code)) return problemTexts(failure)[0];
    if ('ok' in failure) return failure.error || fallback || tr('运行失败', 'Run failed');
    return failure.message || String(failure);
  }
  return String(failure ?? '') || fallback || tr('运行失败', 'Run failed');
}

// The message of a failed answer of the bridge ({ok: false, error}, or no
// answer at all): its message, else that the run failed.
export function answerError(res) {
  if (res && hasMessage(res.code)) return problemTexts(res)[0];
  return (res && res.error) || tr('运行失败', 'Run failed');
}

// Shows a failure as an error toast; `lead` (HTML) goes before its text.
export function toastError(failure, { lead = '', ms } = {}) {
  status.toast('error', `${lead}${esc(errorText(failure))}`, ms);
}
