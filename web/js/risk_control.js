// The Risk tab's controller: the default settings of the case, a Monte Carlo
// run started, polled and cancelled on the back end, and its result drawn.
import { call } from './api.js';
import { esc } from './escape.js';
import { bi, markup, oneLine } from './lang.js';
import * as risk from './risk.js';
import * as charts from './charts.js';
import * as status from './status.js';
import { answerError, errorText } from './errors.js';
import { fieldLabels } from './schema_fields.js';
import { currentValues } from './values.js';
import { S } from './state.js';

const $ = (id) => document.getElementById(id);
// This page's name for its risk jobs: a new run of the page replaces its own
// running one, not another page's.
const PAGE_CLIENT = `page-${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;
let canvases = null; // {riskHist, riskExceed}

export function init(chartCanvases) {
  canvases = chartCanvases;
  risk.bind({ run: runRisk, cancel: cancelRisk, reset: () => showRisk(true), metric: (m) => { S.risk.metric = m; drawRisk(); } });
  $('risk-metric').addEventListener('click', (event) => {
    const button = event.target.closest('[data-metric]');
    if (button) { S.risk.metric = button.dataset.metric; drawRisk(); }
  });
}

async function riskDefaults() {
  const res = await call('risk_defaults', currentValues());
  if (!res || !res.ok) throw new Error(answerError(res));
  return { inputs: res.inputs, runs: res.runs, seed: res.seed, hurdle: res.hurdle, covenant: res.covenant, correlation: null };
}

// Shows the tab: the settings (the case's defaults the first time, or on
// `reset`) and the last result.
export async function showRisk(reset = false) {
  const box = $('risk-settings');
  try {
    if (!S.risk.options || reset) S.risk.options = await riskDefaults();
  } catch (error) {
    box.textContent = errorText(error);
    return;
  }
  risk.renderSettings(box, S.risk.options, fieldLabels());
  risk.showRunning(box, Boolean(S.risk.job));
  drawRisk();
}

function drawRisk() {
  const result = S.risk.result;
  const holder = $('risk-result');
  const seg = $('risk-metric');
  const chartsBox = $('risk-charts');
  if (!result) { holder.innerHTML = ''; seg.hidden = true; chartsBox.hidden = true; return; }
  risk.renderResult(holder, result, S.risk.metric);
  seg.hidden = false;
  seg.innerHTML = result.metrics.map((m) => `<button type="button" data-metric="${esc(m.metric)}" class="${m.metric === S.risk.metric ? 'active' : ''}">${markup(risk.metricNames(m))}</button>`).join('');
  const stats = result.metrics.find((m) => m.metric === S.risk.metric);
  chartsBox.hidden = false;
  if (stats && stats.count > 0) {
    const kind = risk.METRICS[stats.metric];
    charts.drawRisk(canvases.riskHist, canvases.riskExceed, stats, kind === 'pct' ? 100 : 1, oneLine(risk.metricNames(stats), ' / ') + (kind === 'pct' ? ' (%)' : ''));
  }
}

async function runRisk() {
  const box = $('risk-settings');
  const { options, error } = risk.readSettings(box, S.risk.options);
  S.risk.options = options;
  risk.showError(box, error);
  if (error || S.risk.job) return;
  let started;
  try {
    started = await call('risk_start', currentValues(), { ...risk.requestOf(options), client: PAGE_CLIENT });
  } catch (err) {
    risk.showError(box, errorText(err));
    return;
  }
  if (!started || !started.ok) { risk.showError(box, answerError(started)); return; }
  const job = started.job;
  S.risk.job = job;
  risk.showRunning(box, true, 0);
  try {
    for (;;) {
      await new Promise((resolve) => setTimeout(resolve, 150));
      if (S.risk.job !== job) return;
      const res = await call('risk_poll', job);
      if (S.risk.job !== job) return;
      if (!res || !res.ok) { risk.showError(box, answerError(res)); break; }
      risk.showRunning($('risk-settings'), true, res.progress);
      if (res.done) {
        if (res.result && res.result.ok) { S.risk.result = res.result; drawRisk(); }
        else if (res.result && !res.result.cancelled) risk.showError($('risk-settings'), answerError(res.result));
        break;
      }
    }
  } catch (err) {
    risk.showError($('risk-settings'), errorText(err));
  }
  if (S.risk.job === job) S.risk.job = '';
  risk.showRunning($('risk-settings'), false);
}

async function cancelRisk() {
  const job = S.risk.job;
  if (!job) return;
  S.risk.job = '';
  risk.showRunning($('risk-settings'), false);
  try { await call('risk_cancel', job); } catch { /* the job ends either way */ }
  status.toast('info', bi('已取消', 'Cancelled'));
}
