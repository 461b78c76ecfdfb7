// The page's controller: starts the form from the schema, the defaults and the
// last session, recomputes on change, and routes results to the views. Only
// web/js/api.js talks to the bridge.
import { call, callOnExit } from './js/api.js';
import { esc } from './js/escape.js';
import * as lang from './js/lang.js';
import { bi, tr, flat } from './js/lang.js';
import * as form from './js/form.js';
import * as overview from './js/overview.js';
import * as tables from './js/tables.js';
import * as decision from './js/decision.js';
import * as charts from './js/charts.js';
import * as compare from './js/compare.js';
import * as status from './js/status.js';
import * as solve from './js/solve.js';
import * as risk from './js/risk.js';
import * as ownScenarios from './js/own_scenarios.js';
import * as cases from './js/cases.js';
import * as problems from './js/problems.js';
import * as market from './js/market.js';
import * as dialogs from './js/dialogs.js';
import { errorText, toastError } from './js/errors.js';
import { PAGE_DEFAULTS, S, setTableList, tableEntry, tableOf } from './js/state.js';
import * as history from './js/history.js';
import * as definitions from './js/definitions.js';
import * as chartFiles from './js/chart_files.js';
import * as report from './js/report.js';

const $ = (id) => document.getElementById(id);
const el = {
  form: $('param-form'), formScroll: $('form-scroll'), filter: $('field-filter'),
  tabs: $('tabs'), cards: $('cards'), summary: $('summary'), firstYear: $('first-year'),
  annualNav: $('annual-nav'), annualTable: $('annual-table'), decision: $('decision'), lcoe: $('lcoe'),
  wacc: $('wacc'), glossary: $('glossary'),
  cmpScenarios: $('cmp-scenarios'), cmpSensitivity: $('cmp-sensitivity'), sensTable: $('sens-table'),
  cmpTerm: $('cmp-term'), termTable: $('term-table'), tornadoMetric: $('tornado-metric'),
  fileName: $('file-name'), dirty: $('dirty-mark'), appName: $('app-name'), buildStamp: $('build-stamp'),
  solve: $('solve'), sculptNote: $('sculpt-note'),
  canvases: {
    cumulative: $('chart-cumulative'), revenue: $('chart-revenue'), cashflow: $('chart-cashflow'),
    tornado: $('chart-tornado'), term: $('chart-term'), riskHist: $('chart-risk-hist'), riskExceed: $('chart-risk-exceed'),
  },
};

// Each comparison's operation and progress text; `runs` counts its runs from
// the schema (the back end owns the lists of scenarios, drivers and tenors).
const COMPARISONS = {
  scenarios: { op: 'scenarios', zh: '正在运行 {0} 个情景…', en: 'Running {0} scenarios…', runs: () => (S.schema.scenarios || []).length + S.own.length },
  sensitivity: { op: 'sensitivity', zh: '正在运行驱动因素敏感性（最多 {0} 次计算）…', en: 'Running driver sensitivity (up to {0} runs)…', runs: () => S.schema.sensitivityRuns },
  term: { op: 'term_sensitivity', zh: '正在运行 {0} 个贷款期限…', en: 'Running {0} loan tenors…', runs: () => (S.schema.termLevels || []).length },
};


// ---------- static texts ----------
function applyStaticTexts() {
  for (const node of document.querySelectorAll('[data-zh]')) node.innerHTML = bi(node.dataset.zh, node.dataset.en || '');
  for (const node of document.querySelectorAll('[data-tip-zh]')) node.title = flat(node.dataset.tipZh, node.dataset.tipEn || '', ' · ');
  // A search box is narrow: beside Chinese the English form still fits, beside longer languages it would be cut.
  const phText = lang.languages().main === 'zh' ? (zh, en) => flat(zh, en, ' · ') : (zh, en) => tr(zh, en);
  for (const node of document.querySelectorAll('[data-ph-zh]')) node.placeholder = phText(node.dataset.phZh, node.dataset.phEn || '');
  updateFileInfo();
  chartFiles.setup(Object.values(el.canvases));
}

// ---------- values ----------
// The form values, with the user's own scenarios kept beside them.
function currentValues() {
  const values = form.getValues();
  if (S.own.length) values.own_scenarios = S.own;
  return values;
}

function setOwnScenarios(list) {
  S.own = Array.isArray(list) ? list.filter((s) => s && typeof s.name === 'string' && Array.isArray(s.changes)) : [];
  if (S.schema) ownScenarios.render($('own-scenarios'), S.schema, S.own);
}

// What autosave, profiles and project files keep: the form and the decision
// table's edits.
function savedValues() {
  const edits = decision.getEdits();
  return Object.keys(edits).length ? { ...currentValues(), decision_edits: edits } : currentValues();
}

function fullValues(values) {
  return { ...S.defaults, ...PAGE_DEFAULTS, ...(values || {}) };
}

// ---------- compute ----------
let computeTimer = 0;
let inFlight = false;
let again = false;

function scheduleCompute(delay = 400) {
  clearTimeout(computeTimer);
  computeTimer = setTimeout(runCompute, delay);
}

async function runCompute() {
  clearTimeout(computeTimer);
  computeTimer = 0;
  if (inFlight) { again = true; return; }
  inFlight = true;
  status.computing(true);
  const values = currentValues();
  try {
    const res = await call('compute', values);
    S.failed = !(res && res.ok);
    if (res && res.ok) {
      S.problems = res.warnings || [];
      form.setProblems(S.problems);
      status.showProblems(S.problems, form.focusField);
      // After a change the cards show what it did against the result before it.
      const key = JSON.stringify(values);
      if (S.result && key !== S.computedKey) {
        S.baseCards = S.result.ccy && res.ccy && S.result.ccy.code === res.ccy.code ? S.result.cards : null;
      }
      S.computedKey = key;
      S.computedValues = values;
      S.result = res;
      showResult(res);
      if (!S.started) { S.started = true; document.body.dataset.state = 'ready'; }
    } else if (res && res.problems) {
      S.problems = res.problems;
      form.setProblems(res.problems);
      status.showProblems(res.problems, form.focusField);
      if (!S.started) document.body.dataset.state = 'error';
    } else {
      status.showError((res && res.error) || tr('计算失败', 'Compute failed'));
      if (!S.started) document.body.dataset.state = 'error';
    }
  } catch (error) {
    S.failed = true;
    status.showError(errorText(error));
    if (!S.started) document.body.dataset.state = 'error';
  } finally {
    inFlight = false;
    status.computing(false);
    if (again) { again = false; runCompute(); }
  }
}

function showResult(res) {
  $('report').replaceChildren(); // laid out again for this result when printed
  status.computed(res.elapsed);
  form.setUnits(res.unitMap, res.inputUnitMap);
  form.setDerived(res.derived);
  market.renderFx();
  S.live = res.waccLive || S.live;
  market.renderMarket();
  S.rendered.clear();
  // The cards are cheap and always current; the other views draw when shown.
  overview.renderCards(el.cards, res.cards, S.baseCards);
  renderTab(S.tab);
}

// ---------- tabs ----------
function selectTab(name, focus = false) {
  S.tab = name;
  for (const button of el.tabs.querySelectorAll('[role="tab"]')) {
    const on = button.dataset.tab === name;
    button.setAttribute('aria-selected', on ? 'true' : 'false');
    button.tabIndex = on ? 0 : -1;
    if (on && focus) button.focus();
  }
  for (const panel of document.querySelectorAll('.panel')) panel.hidden = panel.id !== 'tab-' + name;
  renderTab(name);
}

function renderTab(name) {
  if (COMPARISONS[name]) { runComparison(name); return; }
  if (name === 'risk') { showRisk(); return; }
  if (name === 'cases') { showCases(); return; }
  const res = S.result;
  if (!res || S.rendered.has(name)) return;
  S.rendered.add(name);
  switch (name) {
    case 'overview':
      overview.renderCards(el.cards, res.cards, S.baseCards);
      overview.renderSummary(el.summary, res.summary, res.ccy);
      solve.renderSculptNote(el.sculptNote, res.sculpt);
      overview.renderFirstYear(el.firstYear, res.firstYear, moneyOf(res));
      charts.drawOverview(el.canvases, res.chart, moneyOf(res));
      break;
    case 'annual': renderAnnual(); break;
    case 'decision': decision.render(el.decision, tableOf(res, 'decision'), res.ccy); break;
    case 'lcoe': tables.renderStructured(el.lcoe, tableOf(res, 'lcoe')); break;
    case 'wacc': tables.renderStructured(el.wacc, tableOf(res, 'wacc')); market.renderMarket(); break;
    case 'glossary':
      tables.renderStructured(el.glossary, tableOf(res, 'glossary'));
      el.glossary.insertAdjacentHTML('beforeend', definitions.glossaryHtml());
      break;
    case 'solve': solve.render(el.solve, S.schema); break;
    default: break;
  }
}

// The annual statements of the schema's table list; S.annual is the key of the one shown.
function annualTables() {
  return S.schema.tables.filter((t) => t.type === 'series');
}

function renderAnnualNav() {
  el.annualNav.innerHTML = annualTables().map((t) =>
    `<button type="button" role="tab" data-annual="${esc(t.name)}" data-key="${esc(t.key)}" aria-selected="${t.key === S.annual}">${bi(t.name, t.name_en)}</button>`).join('');
}

function renderAnnual() {
  if (!S.annual) S.annual = annualTables()[0].key;
  renderAnnualNav();
  const table = tableOf(S.result, S.annual);
  if (!table) return;
  const startYear = parseInt((S.computedValues || {}).start_year, 10);
  tables.renderAnnual(el.annualTable, tableEntry(S.annual), table, S.result.ccy, { startYear, yearsAsColumns: yearsAsColumns(), define: definitions.definitionOf });
}

// The statements' layout (years as rows or as columns), kept for the user in this browser or window.
const LAYOUT_KEY = 'trevna.yearsAsColumns';
function yearsAsColumns() {
  try { return localStorage.getItem(LAYOUT_KEY) === '1'; } catch { return false; }
}
function setYearsAsColumns(on) {
  try { localStorage.setItem(LAYOUT_KEY, on ? '1' : '0'); } catch { /* kept for this page only */ }
}

// ---------- comparisons ----------
async function runComparison(kind, force = false) {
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
  const runs = String(comparison.runs());
  const stop = status.progress(holder, comparison.zh.replace('{0}', runs), comparison.en.replace('{0}', runs));
  try {
    const res = await call(comparison.op, values);
    if (state.ticket !== ticket) return;
    if (!res || !res.ok) {
      const err = document.createElement('div');
      err.className = 'cmp-error banner-inline';
      err.textContent = (res && res.error) || tr('运行失败', 'Run failed');
      holder.appendChild(err);
      state.data = null;
      return;
    }
    state.data = res;
    drawComparison(kind);
  } catch (error) {
    if (state.ticket !== ticket) return;
    const err = document.createElement('div');
    err.className = 'cmp-error banner-inline';
    err.textContent = errorText(error);
    holder.appendChild(err);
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

// The display currency of an answer, for texts that name a money unit: its
// code and the unit map of the compute payload.
function moneyOf(res) {
  return res && res.ccy ? { code: res.ccy.code, unitMap: res.unitMap } : null;
}

// A comparison's figures are in the currency of its own answer (yuan when it
// names none); its unit texts come from the compute payload of that currency,
// or else from the answer's currency record.
function comparisonMoney(data) {
  if (!data.ccy) return null;
  if (S.result && S.result.ccy && S.result.ccy.code === data.ccy.code) return moneyOf(S.result);
  const chinese = ['zh', 'zh-TW'].includes(lang.languages().main);
  const unitMap = {
    万元: { main: chinese ? data.ccy.unit : data.ccy.unit_en, sub: '' },
    '元/kWh': { main: `${chinese ? data.ccy.prefix : data.ccy.code}/kWh`, sub: '' },
  };
  return { code: data.ccy.code, unitMap };
}

function drawComparison(kind) {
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

// A field's unit as the form shows it.
function fieldUnit(key) {
  for (const group of S.schema.groups) {
    const f = group.fields.find((x) => x.key === key);
    if (f) return lang.unitText(f.unit, f.unit_en, S.result && S.result.unitMap);
  }
  return '';
}

// ---------- goal seek ----------
async function runSolve(request) {
  try {
    solve.showAnswer(await call('solve', currentValues(), request.target, request.value, request.driver));
  } catch (error) {
    solve.showAnswer({ ok: false, error: errorText(error) });
  }
}


// ---------- risk ----------
function fieldLabels() {
  const out = {};
  for (const group of S.schema.groups) {
    for (const f of group.fields) {
      out[f.key] = { label: f.label, label_en: f.label_en, unit: f.unit || '', unit_en: f.unit_en || '',
        choices: (S.schema.choices && S.schema.choices[f.key]) || [], choices_en: (S.schema.choicesEn && S.schema.choicesEn[f.key]) || [] };
    }
  }
  return out;
}

async function riskDefaults() {
  const res = await call('risk_defaults', currentValues());
  if (!res || !res.ok) throw new Error((res && res.error) || tr('运行失败', 'Run failed'));
  return { inputs: res.inputs, runs: res.runs, seed: res.seed, hurdle: res.hurdle, covenant: res.covenant, correlation: null };
}

async function showRisk(reset = false) {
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
  seg.innerHTML = result.metrics.map((m) => `<button type="button" data-metric="${esc(m.metric)}" class="${m.metric === S.risk.metric ? 'active' : ''}">${bi(risk.METRICS[m.metric][0], risk.METRICS[m.metric][1])}</button>`).join('');
  const stats = result.metrics.find((m) => m.metric === S.risk.metric);
  chartsBox.hidden = false;
  if (stats && stats.count > 0) {
    const [zh, en, kind] = risk.METRICS[stats.metric];
    charts.drawRisk(el.canvases.riskHist, el.canvases.riskExceed, stats, kind === 'pct' ? 100 : 1, flat(zh, en, ' / ') + (kind === 'pct' ? ' (%)' : ''));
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
    started = await call('risk_start', currentValues(), risk.requestOf(options));
  } catch (err) {
    risk.showError(box, errorText(err));
    return;
  }
  if (!started || !started.ok) { risk.showError(box, (started && started.error) || tr('运行失败', 'Run failed')); return; }
  const job = started.job;
  S.risk.job = job;
  risk.showRunning(box, true, 0);
  try {
    for (;;) {
      await new Promise((resolve) => setTimeout(resolve, 150));
      if (S.risk.job !== job) return;
      const res = await call('risk_poll', job);
      if (S.risk.job !== job) return;
      if (!res || !res.ok) { risk.showError(box, (res && res.error) || tr('运行失败', 'Run failed')); break; }
      risk.showRunning($('risk-settings'), true, res.progress);
      if (res.done) {
        if (res.result && res.result.ok) { S.risk.result = res.result; drawRisk(); }
        else if (res.result && !res.result.cancelled) risk.showError($('risk-settings'), res.result.error);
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


// ---------- cases side by side ----------
async function showCases() {
  const res = await call('profiles').catch(() => ({ ok: false }));
  cases.renderChooser($('cases-chooser'), res && res.ok ? res.items : []);
  // The last comparison, in the language now chosen.
  if (S.cases) cases.renderResult($('cases-result'), S.cases, fieldLabels());
}

async function compareCases(chosen) {
  const list = chosen.map((id) => (id ? { profile: id } : { name: tr('当前表单', 'Current form'), values: currentValues() }));
  try {
    const res = await call('compare_cases', list);
    if (!res || !res.ok) { cases.showError($('cases-chooser'), (res && res.error) || tr('运行失败', 'Run failed')); return; }
    S.cases = { ...res, chosen };
    cases.renderResult($('cases-result'), S.cases, fieldLabels());
  } catch (error) {
    cases.showError($('cases-chooser'), errorText(error));
  }
}

// ---------- printable report ----------
// Lays the report out for the current result (see js/report.js). The
// headline charts are drawn for it on the overview when they are not current.
function buildReport(sensitivity) {
  if (!S.result) return false;
  const was = S.tab;
  if (was !== 'overview' || !S.rendered.has('overview')) selectTab('overview');
  const pictures = ['cumulative', 'revenue', 'cashflow'].map((k) => {
    const canvas = el.canvases[k];
    return { title: chartFiles.titleOf(canvas), src: charts.hasChart(canvas) && canvas.width ? canvas.toDataURL('image/png') : '' };
  });
  if (was !== 'overview') selectTab(was);
  report.build($('report'), {
    appName: S.schema.appName || 'Trevna',
    schema: S.schema,
    values: S.computedValues || currentValues(),
    result: S.result,
    startYear: parseInt((S.computedValues || {}).start_year, 10),
    pictures,
    sensitivity: sensitivity || null,
    money: sensitivity ? comparisonMoney(sensitivity) : null,
    unitOf: fieldUnit,
    tableEntry,
  });
  return true;
}

// The "Report" action: computes what is pending, runs the driver sensitivity
// of the case when it is not current, lays the report out and prints it (the
// browser's print, or the window's, which also saves as PDF).
async function printReport() {
  if (computeTimer) await runCompute();
  while (inFlight || again) await new Promise((resolve) => setTimeout(resolve, 50));
  if (!S.result || S.failed) { status.toast('error', bi('最近一次计算未成功，无法生成报告', 'The last compute failed; no report can be made')); return; }
  const state = S.cmp.sensitivity;
  let sensitivity = state.data && state.key === JSON.stringify(currentValues()) ? state.data : null;
  if (!sensitivity) {
    try {
      const res = await call('sensitivity', currentValues());
      if (res && res.ok) sensitivity = res;
    } catch { /* the report goes without it */ }
  }
  if (buildReport(sensitivity)) window.print();
}

// ---------- undo and redo ----------
// What undo and redo move between: the saved values less the interface
// languages (a language is a view, not a change to the case).
function snapshot() {
  const { ui_lang, ui_lang2, ...rest } = savedValues();
  return rest;
}

function fieldLabel(key) {
  for (const group of S.schema.groups) {
    const f = group.fields.find((x) => x.key === key);
    if (f) return tr(f.label, f.label_en);
  }
  return key;
}

// A step's description: the field and its old and new text, or what else changed.
function describeStep(before, after) {
  const same = (a, b) => JSON.stringify(a ?? '') === JSON.stringify(b ?? '');
  const keys = [...new Set([...Object.keys(before), ...Object.keys(after)])]
    .filter((k) => k !== 'decision_edits' && k !== 'own_scenarios' && !same(before[k], after[k]));
  const parts = [];
  if (keys.length === 1) parts.push(`${fieldLabel(keys[0])}: ${before[keys[0]] ?? ''} → ${after[keys[0]] ?? ''}`);
  else if (keys.length > 1) parts.push(tr('{0} 项参数', '{0} values').replace('{0}', keys.length));
  if (!same(before.decision_edits, after.decision_edits)) parts.push(tr('决策表编辑', 'Decision table edit'));
  if (!same(before.own_scenarios, after.own_scenarios)) parts.push(tr('自定义情景', 'Own scenarios'));
  return parts.join(' · ');
}

let recordTimer = 0;
let pending = null; // {key, snap, label}: a change not yet recorded as a step
// Records what was changed at `key` as one step once the changes there pause
// (typing is gathered); a change elsewhere first records the one before it.
// `label` names the step, else it is described from the change.
function noteChange(key, delay = 700, label = null) {
  if (pending && pending.key !== key) flushPending();
  pending = { key, snap: snapshot(), label };
  clearTimeout(recordTimer);
  recordTimer = setTimeout(flushPending, delay);
}

function flushPending() {
  clearTimeout(recordTimer);
  recordTimer = 0;
  if (!pending) return;
  const { snap, label } = pending;
  pending = null;
  if (S.schema) history.record(snap, label || describeStep);
}

// Records a step made at once (a preset, a profile, the own scenarios).
function recordNow(label = null) {
  flushPending();
  if (S.schema) history.record(snapshot(), label || describeStep);
}

let stepping = Promise.resolve();
// Undoes or redoes one step: the form (and the decision table, the own
// scenarios) go back to that step's state and are computed again.
function stepHistory(which) {
  flushPending();
  stepping = stepping.then(async () => {
    const target = which === 'undo' ? history.undo() : history.redo();
    if (!target) return;
    await loadValues({ ...target, ui_lang: form.getValue('ui_lang'), ui_lang2: form.getValue('ui_lang2') });
    setDirty(true);
  });
  return stepping;
}

function showHistory({ undo, redo }) {
  const set = (button, label, zh, en, keys) => {
    button.disabled = !label;
    const what = label ? `${tr(zh, en)}: ${label}` : tr(zh === '撤销' ? '没有可撤销的操作' : '没有可重做的操作', en === 'Undo' ? 'Nothing to undo' : 'Nothing to redo');
    button.title = `${what} (${keys})`;
    button.setAttribute('aria-label', button.title);
  };
  set($('btn-undo'), undo, '撤销', 'Undo', 'Ctrl+Z');
  set($('btn-redo'), redo, '重做', 'Redo', 'Ctrl+Y');
}

// ---------- form changes ----------
let autosaveTimer = 0;
function scheduleAutosave() {
  clearTimeout(autosaveTimer);
  autosaveTimer = setTimeout(() => {
    call('autosave', savedValues()).catch(() => {});
  }, 800);
}

function setDirty(on) {
  S.dirty = on;
  updateFileInfo();
}

function updateFileInfo() {
  el.fileName.textContent = S.fileName || tr('未命名', 'Untitled');
  el.fileName.classList.toggle('untitled', !S.fileName);
  // The name may be cut short in a narrow top bar; the tooltip keeps it whole.
  el.fileName.title = el.fileName.textContent;
  el.dirty.hidden = !S.dirty;
  el.dirty.innerHTML = `● ${bi('未保存', 'unsaved')}`;
  const app = S.schema ? S.schema.appName : 'Trevna';
  document.title = `${S.dirty ? '● ' : ''}${S.fileName ? S.fileName + ' — ' : ''}${app}`;
}

function onFieldChange(key, value, committed, label = null) {
  setDirty(true);
  scheduleAutosave();
  if (key === 'scenario') { applyPreset(value); return; }
  noteChange(key, committed ? 0 : 700, label);
  if (key === 'wacc_country') { refreshCountry(value).then(() => scheduleCompute(0)); return; }
  if (key === 'ui_lang' || key === 'ui_lang2') { changeLanguage().then(() => scheduleCompute(0)); return; }
  // My rate belongs to the currency it was given for.
  if (key === 'display_ccy') form.setValues({ fx_user_rate: '' });
  scheduleCompute(committed ? 30 : 450);
  if (COMPARISONS[S.tab]) scheduleComparison();
}

let comparisonTimer = 0;
function scheduleComparison() {
  clearTimeout(comparisonTimer);
  comparisonTimer = setTimeout(() => { if (COMPARISONS[S.tab]) runComparison(S.tab); }, 900);
}

async function applyPreset(name) {
  const res = await call('preset', name);
  if (!res.ok) { toastError(res); return; }
  const keep = { ui_lang: form.getValue('ui_lang'), ui_lang2: form.getValue('ui_lang2'), display_ccy: form.getValue('display_ccy') };
  await loadValues({ ...res.values, ...keep });
  recordNow(`${tr('情景预设', 'Scenario')}: ${name}`);
  status.toast('info', `${bi('已载入情景预设', 'Scenario preset loaded')}：<b>${esc(name)}</b> <button type="button" class="btn small" data-undo>${bi('撤销', 'Undo')}</button>`, 8000);
  const undo = document.querySelector('.toast:last-child [data-undo]');
  if (undo) undo.onclick = async () => { undo.closest('.toast').remove(); await stepHistory('undo'); };
}

// Puts a complete set of form values on the form and brings everything that depends on them up to date.
async function loadValues(values) {
  decision.setEdits(values && values.decision_edits);
  const full = fullValues(values);
  S.scenario = full.scenario;
  setOwnScenarios(full.own_scenarios);
  const langChanged = full.ui_lang !== form.getValue('ui_lang') || full.ui_lang2 !== form.getValue('ui_lang2');
  form.setValues(full);
  await refreshCountry(full.wacc_country || '');
  form.setValues({ wacc_ccy: full.wacc_ccy, wacc_sector: full.wacc_sector, rd_method: full.rd_method });
  if (langChanged) await changeLanguage();
  market.renderFx();
  scheduleAutosave();
  await runCompute();
}

async function refreshCountry(country) {
  try {
    const res = await call('field_options', country);
    if (res && res.ok) {
      // A local-currency basis goes back to yuan when the new country has no local currency.
      form.setFieldOptions(res.options, { wacc_ccy: 'CNY' });
    }
  } catch (error) {
    toastError(error);
  }
}

async function packFor(code) {
  if (!code || code === 'zh' || code === 'none') return { table: {}, fallback: false };
  try {
    const res = await call('i18n', code);
    return { table: (res && res.table) || {}, fallback: Boolean(res && res.fallback) };
  } catch {
    return { table: {}, fallback: true };
  }
}

async function changeLanguage() {
  const main = lang.langCode(form.getValue('ui_lang'), 'zh');
  const sub = lang.langCode(form.getValue('ui_lang2'), 'zh');
  const [mainPack, subPack] = await Promise.all([packFor(main), packFor(sub)]);
  lang.setLanguages(main, sub, mainPack.table, subPack.table, mainPack.fallback);
  rerenderChrome();
}

// Redraws every text of the page for the current languages.
function rerenderChrome() {
  const scrollTop = el.formScroll.scrollTop;
  const open = [...el.form.querySelectorAll('details.group')].map((d) => d.open);
  form.render(el.form, S.schema, null);
  el.form.querySelectorAll('details.group').forEach((d, i) => { if (open[i] === false) d.open = false; });
  el.formScroll.scrollTop = scrollTop;
  if (S.result) { form.setUnits(S.result.unitMap, S.result.inputUnitMap); form.setDerived(S.result.derived); }
  market.placeFxNote();
  market.renderFx();
  applyStaticTexts();
  dialogs.setupExportDialog();
  setOwnScenarios(S.own);
  S.rendered.clear();
  if (S.result) renderTab(S.tab);
  for (const kind of Object.keys(COMPARISONS)) if (S.cmp[kind].data) drawComparison(kind);
}

// ---------- wiring ----------
function wire() {
  form.bindChange(onFieldChange);
  solve.bindSolve(runSolve);
  solve.bindApply((key, text) => {
    form.setValue(key, text);
    onFieldChange(key, text, true, `${tr('求解', 'Solve')}: ${fieldLabel(key)} = ${text}`);
    status.toast('info', bi('已应用到表单', 'Applied to the form'));
  });
  el.filter.addEventListener('input', () => form.setFilter(el.filter.value));
  $('btn-expand').onclick = () => el.form.querySelectorAll('details.group').forEach((d) => { d.open = true; });
  $('btn-collapse').onclick = () => el.form.querySelectorAll('details.group').forEach((d) => { d.open = false; });
  el.tabs.addEventListener('click', (event) => {
    const button = event.target.closest('[role="tab"]');
    if (button) selectTab(button.dataset.tab);
  });
  el.tabs.addEventListener('keydown', (event) => {
    if (event.key !== 'ArrowRight' && event.key !== 'ArrowLeft') return;
    const tabs = [...el.tabs.querySelectorAll('[role="tab"]')];
    const focused = event.target.closest('[role="tab"]');
    const i = tabs.indexOf(focused) >= 0 ? tabs.indexOf(focused) : tabs.findIndex((b) => b.dataset.tab === S.tab);
    const next = tabs[(i + (event.key === 'ArrowRight' ? 1 : tabs.length - 1)) % tabs.length];
    selectTab(next.dataset.tab, true);
    event.preventDefault();
  });
  el.annualTable.addEventListener('click', (event) => {
    if (!event.target.closest('[data-years-as-columns]')) return;
    setYearsAsColumns(!yearsAsColumns());
    renderAnnual();
  });
  el.annualNav.addEventListener('click', (event) => {
    const button = event.target.closest('[data-annual]');
    if (!button) return;
    S.annual = button.dataset.key;
    renderAnnual();
  });
  document.querySelectorAll('[data-run]').forEach((b) => { b.onclick = () => runComparison(b.dataset.run, true); });
  ownScenarios.bind((list) => {
    setOwnScenarios(list);
    setDirty(true);
    recordNow();
    scheduleAutosave();
    if (S.tab === 'scenarios') runComparison('scenarios');
  });
  cases.bind(compareCases);
  risk.bind({ run: runRisk, cancel: cancelRisk, reset: () => showRisk(true), metric: (m) => { S.risk.metric = m; drawRisk(); } });
  $('risk-metric').addEventListener('click', (event) => {
    const button = event.target.closest('[data-metric]');
    if (button) { S.risk.metric = button.dataset.metric; drawRisk(); }
  });
  el.tornadoMetric.addEventListener('click', (event) => {
    const button = event.target.closest('[data-metric]');
    if (!button) return;
    S.sensMetric = button.dataset.metric;
    el.tornadoMetric.querySelectorAll('button').forEach((b) => b.classList.toggle('active', b === button));
    // The table follows the chart's order.
    if (S.cmp.sensitivity.data) drawComparison('sensitivity');
  });
  document.addEventListener('click', (event) => {
    const refresh = event.target.closest('[data-market-refresh]');
    if (refresh) market.refreshMarket(refresh.closest('.market, .group-extra'));
  });
  document.querySelector('#error-banner .banner-close').onclick = () => status.clearError();
  market.init({ scheduleCompute, runCompute, refreshCountry });
  dialogs.init({
    savedValues, loadValues, setDirty,
    flushCompute: async () => { if (computeTimer) await runCompute(); },
    // An opened project starts a history of its own; a loaded profile is a step.
    loaded: (kind, name) => {
      if (kind === 'project') history.reset(snapshot());
      else recordNow(`${tr('已载入方案', 'Profile loaded')}: ${name}`);
    },
  });
  decision.bindEdits(() => { setDirty(true); scheduleAutosave(); noteChange('decision_edits'); });
  history.onChange(showHistory);
  definitions.bindTooltips(document);
  $('btn-report').onclick = () => printReport();
  // A print started from the browser's own menu gets the report of what is at hand.
  window.addEventListener('beforeprint', () => { if (!$('report').childElementCount) buildReport(S.cmp.sensitivity.data); });
  $('btn-undo').onclick = () => stepHistory('undo');
  $('btn-redo').onclick = () => stepHistory('redo');
  document.addEventListener('keydown', (event) => {
    if (!(event.ctrlKey || event.metaKey)) return;
    const k = event.key.toLowerCase();
    // Undo and redo of the page's steps; inside a text field the keys keep their usual meaning there.
    const inField = event.target.closest && event.target.closest('input, textarea, select, [contenteditable]');
    if ((k === 'z' || k === 'y') && !inField) {
      event.preventDefault();
      stepHistory(k === 'y' || event.shiftKey ? 'redo' : 'undo');
      return;
    }
    if (k === 's') { event.preventDefault(); if (event.shiftKey) dialogs.saveAs(); else dialogs.save(); }
    else if (k === 'o') { event.preventDefault(); dialogs.openFile(); }
    else if (k === 'e') { event.preventDefault(); dialogs.openExport(); }
    else if (k === 'p') { event.preventDefault(); printReport(); }
  });
  // Keep the form when the page goes away.
  window.addEventListener('pagehide', () => { if (S.schema) callOnExit('autosave', savedValues()).catch(() => {}); });
  // The window shell calls this before it closes the window and waits for it.
  Object.defineProperty(window, 'trevnaBeforeClose', {
    value: () => (S.schema ? call('autosave', savedValues()).then(() => true, () => false) : Promise.resolve(true)),
  });
  window.addEventListener('resize', () => charts.resizeAll());
}

async function start() {
  status.init({ toasts: $('toasts'), banner: $('error-banner'), computeStatus: $('compute-status') });
  applyStaticTexts();
  wire();
  try {
    const [schema, defaults, last, current] = await Promise.all([
      call('schema'), call('defaults'), call('last_session').catch(() => ({ ok: false })), call('current_file').catch(() => null),
    ]);
    S.schema = schema;
    setTableList(schema.tables);
    lang.setLanguageOptions(schema.choices.ui_lang, schema.choices.ui_lang2);
    problems.setTemplates(schema.messages);
    S.defaults = (defaults && defaults.ok && defaults.values) || schema.defaults || {};
    el.appName.textContent = schema.appName || 'Trevna';
    el.appName.title = el.appName.textContent;
    el.buildStamp.textContent = [schema.version ? 'v' + schema.version : '', schema.buildStamp || ''].filter(Boolean).join(' · ');
    if (current && current.ok && current.name) S.fileName = current.name;
    // A project the program was started on comes before the last session.
    const opened = current && current.ok && current.values && typeof current.values === 'object';
    const values = fullValues(opened ? current.values : (last && last.ok ? last.values : null));
    const main = lang.langCode(values.ui_lang, 'zh');
    const sub = lang.langCode(values.ui_lang2, 'zh');
    const [mainPack, subPack] = await Promise.all([packFor(main), packFor(sub)]);
    lang.setLanguages(main, sub, mainPack.table, subPack.table, mainPack.fallback);
    form.render(el.form, schema, schema.fieldOptions);
    form.setValues(values);
    S.scenario = values.scenario;
    setOwnScenarios(values.own_scenarios);
    market.placeFxNote();
    await refreshCountry(values.wacc_country || '');
    form.setValues({ wacc_ccy: values.wacc_ccy, wacc_sector: values.wacc_sector, rd_method: values.rd_method });
    applyStaticTexts();
    dialogs.setupExportDialog();
    selectTab('overview');
    if (opened) status.toast('ok', `${bi('已打开', 'Opened')} <b>${esc(current.name)}</b>`);
    else if (last && last.ok && last.savedAt) status.toast('info', `${bi('已恢复上次的表单', 'Restored the last session')} · ${esc(last.savedAt)}`);
    if (last && last.damaged) status.toast('warn', `${bi('上次的表单记录已损坏，已从默认值开始', 'The last session record was damaged; started from the defaults')}${last.setAside ? ' · ' + esc(last.setAside) : ''}`, 10000);
    decision.setEdits((opened ? current.values : (last && last.ok && last.values) || {}).decision_edits);
    history.reset(snapshot());
    await runCompute();
  } catch (error) {
    document.body.dataset.state = 'error';
    status.showError(errorText(error));
  }
}

start();
