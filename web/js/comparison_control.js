// The comparisons' controller (scenarios, driver sensitivity, loan tenors):
// runs each for the current values when its tab shows, once more when the
// form changed while it ran, and draws its answer.
import { call } from './api.js';
import * as form from './form.js';
import * as compare from './compare.js';
import * as charts from './charts.js';
import * as status from './status.js';
import { answerError, errorText } from './errors.js';
import { fill } from './template.js';
import { fieldUnit } from './schema_fields.js';
import { currentValues } from './values.js';
import { S } from './state.js';

// Each comparison's operation and progress text; `runs` counts its runs from
// the schema (the back end owns the lists of scenarios, drivers and tenors).
const COMPARISONS = {
  scenarios: { op: 'scenarios', zh: '正在运行 {0} 个情景…', en: 'Running {0} scenarios…', runs: () => (S.schema.scenarios || []).length + S.own.length },
  sensitivity: { op: 'sensitivity', zh: '正在运行驱动因素敏感性（最多 {0} 次计算）…', en: 'Running driver sensitivity (up to {0} runs)…', runs: () => S.schema.sensitivityRuns },
  term: { op: 'term_sensitivity', zh: '正在运行 {0} 个贷款期限…', en: 'Running {0} loan tenors…', runs: () => (S.schema.termLevels || []).length },
};

// The page's elements: {cmpScenarios, cmpSensitivity, sensTable, cmpTerm, termTable, tornadoMetric, canvases}.
let el = null;

export function init(elements) {
  el = elements;
  document.querySelectorAll('[data-run]').forEach((b) => { b.onclick = () => runComparison(b.dataset.run, true); });
  el.tornadoMetric.addEventListener('click', (event) => {
    const button = event.target.closest('[data-metric]');
    if (!button) return;
    S.sensMetric = button.dataset.metric;
    el.tornadoMetric.querySelectorAll('button').forEach((b) => b.classList.toggle('active', b === button));
    // The table follows the chart's order.
    if (S.cmp.sensitivity.data) drawComparison('sensitivity');
  });
}

// Whether a tab is a comparison's.
export function isComparison(tab) {
  return Boolean(COMPARISONS[tab]);
}

function showFailure(holder, text) {
  const err = document.createElement('div');
  err.className = 'cmp-error banner-inline';
  err.textContent = text;
  holder.appendChild(err);
}

export async function runComparison(kind, force = false) {
  const comparison = COMPARISONS[kind];
  const state = S.cmp[kind];
  const values = currentValues();
  const key = JSON.stringify(values);
  if (!force && state.key === key && (state.data || state.running)) return;
  const body = kind === 'scenarios' ? el.cmpScenarios : kind === 'sensitivity' ? el.cmpSensitivity : el.cmpTerm;
  state.key = key;
  state.running = true;
  const ticket = (state.ticket || 0) + 1;
  state.ticket = ticket;
  body.classList.add('stale');
  const holder = body.parentElement;
  holder.querySelectorAll('.progress, .cmp-error').forEach((n) => n.remove());
  const runs = { 0: String(comparison.runs()) };
  const stop = status.progress(holder, fill(comparison.zh, runs), fill(comparison.en, runs));
  try {
    const res = await call(comparison.op, values);
    if (state.ticket !== ticket) return;
    if (!res || !res.ok) {
      showFailure(holder, answerError(res));
      state.data = null;
      return;
    }
    state.data = res;
    drawComparison(kind);
  } catch (error) {
    if (state.ticket !== ticket) return;
    showFailure(holder, errorText(error));
  } finally {
    if (state.ticket === ticket) {
      state.running = false;
      stop();
      body.classList.remove('stale');
      // The form changed while this ran: run once more for the current values.
      if (S.tab === kind && state.key !== JSON.stringify(currentValues())) runComparison(kind);
    } else stop();
  }
}

let comparisonTimer = 0;
// Runs the comparison of the tab shown once the form has been still a while.
export function scheduleComparison() {
  clearTimeout(comparisonTimer);
  comparisonTimer = setTimeout(() => { if (COMPARISONS[S.tab]) runComparison(S.tab); }, 900);
}

// The money descriptor of an answer's figures (its currency record's), from
// which the views render every money unit.
export function moneyOf(res) {
  return res && res.ccy ? res.ccy.money : null;
}

// A comparison's figures are in the currency of its own answer.
export function comparisonMoney(data) {
  return moneyOf(data);
}

export function drawComparison(kind) {
  const data = S.cmp[kind].data;
  if (!data) return;
  const money = comparisonMoney(data);
  if (kind === 'scenarios') compare.renderScenarios(el.cmpScenarios, data.rows, form.getValue('scenario'), money);
  else if (kind === 'sensitivity') {
    compare.renderSensitivity(el.sensTable, data, money, S.sensMetric, fieldUnit);
    charts.drawTornado(el.canvases.tornado, data, S.sensMetric, money);
    el.cmpSensitivity.dataset.rows = String(data.rows.length);
  } else {
    compare.renderTerm(el.termTable, data.rows, form.getValue('debt_tenor'));
    charts.drawTerm(el.canvases.term, data.rows);
  }
}

// Draws every comparison that has an answer again (the languages changed).
export function redrawAll() {
  for (const kind of Object.keys(COMPARISONS)) if (S.cmp[kind].data) drawComparison(kind);
}

// The driver sensitivity of the current values: the answer at hand when it is
// current, else a fresh run; null when it cannot be had.
export async function currentSensitivity() {
  const state = S.cmp.sensitivity;
  if (state.data && state.key === JSON.stringify(currentValues())) return state.data;
  try {
    const res = await call('sensitivity', currentValues());
    if (res && res.ok) return res;
  } catch { /* none */ }
  return null;
}
