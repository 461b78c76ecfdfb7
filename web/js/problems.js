// Problems of the form and of the results as the back end reports them: a
// stable code with arguments, written here in the interface language (with the
// secondary language beside it) from the templates the schema carries.
import { esc } from './escape.js';
import { pair } from './lang.js';
import { fill } from './template.js';

let templates = {};

export function setTemplates(messages) {
  templates = messages || {};
}

// [main text, secondary text or ''] of a problem {code, args, message}.
export function problemTexts(problem) {
  const t = templates[problem.code];
  if (!t) return [String(problem.message || ''), ''];
  const a = problem.args || {};
  const [tMain, tSub] = pair(t.zh, t.en);
  const [labelMain, labelSub] = pair(a.label || '', a.label_en || '');
  const [unitMain, unitSub] = a.unit ? pair(a.unit, a.unit_en || a.unit) : ['', ''];
  const render = (tmpl, label, unit) => {
    if (!tmpl) return '';
    const range = a.range === undefined ? undefined : a.range + (unit ? ' ' + unit : '');
    return fill(tmpl, { ...a, label, range, unit });
  };
  const main = render(tMain, labelMain, unitMain);
  const sub = tSub ? render(tSub, labelSub || labelMain, unitSub || unitMain) : '';
  return [main, sub === main ? '' : sub];
}

export function problemHtml(problem) {
  const [main, sub] = problemTexts(problem);
  return `<span class="t-main"><bdi>${esc(main)}</bdi></span>${sub ? `<span class="t-sub"><bdi>${esc(sub)}</bdi></span>` : ''}`;
}
