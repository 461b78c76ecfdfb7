// The page's controller: starts the form from the schema, the defaults and the
// last session, recomputes on change, and routes results to the views. Only
// web/js/api.js talks to the bridge.
import { call, callOnExit, transport } from './js/api.js';
import { esc } from './js/escape.js';
import { fmtNum } from './js/format.js';
import * as lang from './js/lang.js';
import { bi, tr, flat } from './js/lang.js';
import * as form from './js/form.js';
import * as overview from './js/overview.js';
import * as tables from './js/tables.js';
import * as decision from './js/decision.js';
import * as charts from './js/charts.js';
import * as compare from './js/compare.js';
import * as files from './js/files.js';
import * as status from './js/status.js';
import * as solve from './js/solve.js';
import * as risk from './js/risk.js';
import * as ownScenarios from './js/own_scenarios.js';
import * as cases from './js/cases.js';
import * as problems from './js/problems.js';
import { problemTexts } from './js/problems.js';

const $ = (id) => document.getElementById(id);
const el = {
  form: $('param-form'), formScroll: $('form-scroll'), filter: $('field-filter'),
  tabs: $('tabs'), cards: $('cards'), summary: $('summary'), firstYear: $('first-year'),
  annualNav: $('annual-nav'), annualTable: $('annual-table'), decision: $('decision'), lcoe: $('lcoe'),
  wacc: $('wacc'), market: $('market-panel'), glossary: $('glossary'),
  cmpScenarios: $('cmp-scenarios'), cmpSensitivity: $('cmp-sensitivity'), sensTable: $('sens-table'),
  cmpTerm: $('cmp-term'), termTable: $('term-table'), tornadoMetric: $('tornado-metric'),
  fileName: $('file-name'), dirty: $('dirty-mark'), appName: $('app-name'), buildStamp: $('build-stamp'),
  profiles: $('profiles-dialog'), exportDlg: $('export-dialog'),
  solve: $('solve'), sculptNote: $('sculpt-note'),
  canvases: {
    cumulative: $('chart-cumulative'), revenue: $('chart-revenue'), cashflow: $('chart-cashflow'),
    tornado: $('chart-tornado'), term: $('chart-term'), riskHist: $('chart-risk-hist'), riskExceed: $('chart-risk-exceed'),
  },
};

// Page-only keys that the defaults do not carry, with the page's initial choice.
const PAGE_DEFAULTS = { ui_lang: '中文 (zh)', ui_lang2: 'English 英语 (en)', display_ccy: '人民币 CNY' };
const COMPARISONS = {
  scenarios: { op: 'scenarios', zh: '正在运行 3 个情景…', en: 'Running 3 scenarios…' },
  sensitivity: { op: 'sensitivity', zh: '正在运行驱动因素敏感性（最多 36 次计算）…', en: 'Running driver sensitivity (up to 36 runs)…' },
  term: { op: 'term_sensitivity', zh: '正在运行 7 个贷款期限…', en: 'Running 7 loan tenors…' },
};

const S = {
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
};

// ---------- static texts ----------
function applyStaticTexts() {
  for (const node of document.querySelectorAll('[data-zh]')) node.innerHTML = bi(node.dataset.zh, node.dataset.en || '');
  for (const node of document.querySelectorAll('[data-tip-zh]')) node.title = flat(node.dataset.tipZh, node.dataset.tipEn || '', ' · ');
  // A search box is narrow: beside Chinese the English form still fits, beside longer languages it would be cut.
  const phText = lang.languages().main === 'zh' ? (zh, en) => flat(zh, en, ' · ') : (zh, en) => tr(zh, en);
  for (const node of document.querySelectorAll('[data-ph-zh]')) node.placeholder = phText(node.dataset.phZh, node.dataset.phEn || '');
  updateFileInfo();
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
    status.showError(error.message || String(error));
    if (!S.started) document.body.dataset.state = 'error';
  } finally {
    inFlight = false;
    status.computing(false);
    if (again) { again = false; runCompute(); }
  }
}

function showResult(res) {
  status.computed(res.elapsed);
  form.setUnits(res.unitMap, res.inputUnitMap);
  form.setDerived(res.derived);
  renderFx();
  S.live = res.waccLive || S.live;
  renderMarket();
  S.rendered.clear();
  // The cards are cheap and always current; the other views draw when shown.
  overview.renderCards(el.cards, res.cards);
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
      overview.renderCards(el.cards, res.cards);
      overview.renderSummary(el.summary, res.summary, res.ccy);
      solve.renderSculptNote(el.sculptNote, res.sculpt);
      overview.renderFirstYear(el.firstYear, res.firstYear, moneyOf(res));
      charts.drawOverview(el.canvases, res.chart, moneyOf(res));
      break;
    case 'annual': renderAnnual(); break;
    case 'decision': decision.render(el.decision, res.tables['决策信息模版'], res.ccy); break;
    case 'lcoe': tables.renderStructured(el.lcoe, res.tables['LCOE计算表']); break;
    case 'wacc': tables.renderStructured(el.wacc, res.tables['WACC计算表']); renderMarket(); break;
    case 'glossary': tables.renderStructured(el.glossary, res.tables['术语表']); break;
    case 'solve': solve.render(el.solve, S.schema); break;
    default: break;
  }
}

function annualNames() {
  return S.schema.tables.filter((t) => t.type === 'series');
}

function renderAnnualNav() {
  el.annualNav.innerHTML = annualNames().map((t) =>
    `<button type="button" role="tab" data-annual="${esc(t.name)}" aria-selected="${t.name === S.annual}">${bi(t.name, t.name_en)}</button>`).join('');
}

function renderAnnual() {
  if (!S.annual) S.annual = annualNames()[0].name;
  renderAnnualNav();
  const table = S.result && S.result.tables[S.annual];
  if (table) tables.renderAnnual(el.annualTable, S.annual, table, S.result.ccy);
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
  const stop = status.progress(holder, comparison.zh, comparison.en);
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
    err.textContent = error.message || String(error);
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
    solve.showAnswer({ ok: false, error: error.message || String(error) });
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
    box.textContent = error.message || String(error);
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
    risk.showError(box, err.message || String(err));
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
    risk.showError($('risk-settings'), err.message || String(err));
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
    cases.showError($('cases-chooser'), error.message || String(error));
  }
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
  el.dirty.hidden = !S.dirty;
  el.dirty.innerHTML = `● ${bi('未保存', 'unsaved')}`;
  const app = S.schema ? S.schema.appName : 'Trevna';
  document.title = `${S.dirty ? '● ' : ''}${S.fileName ? S.fileName + ' — ' : ''}${app}`;
}

function onFieldChange(key, value, committed) {
  setDirty(true);
  scheduleAutosave();
  if (key === 'scenario') { applyPreset(value); return; }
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
  // The select already shows the new name: undo goes back to the one before it.
  const before = { ...currentValues(), scenario: S.scenario };
  const res = await call('preset', name);
  if (!res.ok) { status.toast('error', esc(res.error)); return; }
  const keep = { ui_lang: before.ui_lang, ui_lang2: before.ui_lang2, display_ccy: before.display_ccy };
  await loadValues({ ...res.values, ...keep });
  status.toast('info', `${bi('已载入情景预设', 'Scenario preset loaded')}：<b>${esc(name)}</b> <button type="button" class="btn small" data-undo>${bi('撤销', 'Undo')}</button>`, 8000);
  const undo = document.querySelector('.toast:last-child [data-undo]');
  if (undo) undo.onclick = async () => { await loadValues(before); undo.closest('.toast').remove(); };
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
  renderFx();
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
    status.toast('error', esc(error.message || String(error)));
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
  placeFxNote();
  renderFx();
  applyStaticTexts();
  setupExportDialog();
  setOwnScenarios(S.own);
  S.rendered.clear();
  if (S.result) renderTab(S.tab);
  for (const kind of Object.keys(COMPARISONS)) if (S.cmp[kind].data) drawComparison(kind);
}

// ---------- exchange rate and market data ----------
function placeFxNote() {
  const field = el.form.querySelector('.field[data-key="display_ccy"]');
  if (!field || field.querySelector('.fx-note')) return;
  const note = document.createElement('div');
  note.className = 'fx-note';
  note.id = 'fx-note';
  field.appendChild(note);
}

// Fetches the rates again, then computes with them.
async function refreshFx() {
  const note = $('fx-note');
  if (note) note.innerHTML = `<span class="spinner small"></span> ${bi('正在获取汇率…', 'Fetching rates…')}`;
  try {
    await call('fx_rate', true);
  } catch (error) {
    status.toast('error', esc(error.message || String(error)));
  }
  scheduleCompute(0);
}

// The exchange-rate note of the figures shown: pair, rate, source and time,
// or that no rate is known and the figures stay in yuan.
function renderFx() {
  const note = $('fx-note');
  if (!note) return;
  const fx = S.result && S.result.ccy && S.result.ccy.fx;
  const code = form.getValue('display_ccy');
  if (!code || code === PAGE_DEFAULTS.display_ccy || !fx) { note.hidden = true; note.innerHTML = ''; return; }
  note.hidden = false;
  let refresh = `<button type="button" class="link-btn" id="fx-refresh">${bi('刷新', 'Refresh')}</button>`;
  if (fx.pending) {
    // Rates are on their way: the figures are computed again once they are in.
    refresh = `<span class="fx-pending"><span class="spinner small"></span> ${bi('正在获取汇率…', 'Fetching rates…')}</span>`;
    status.whenRatesArrive(() => call('fx_status'), () => scheduleCompute(0));
  }
  if (fx.source === 'none') {
    const text = tr('没有 {code} 的汇率，结果仍以人民币显示；可在“我的汇率”中填写。', 'No rate is known for {code}: figures stay in CNY. You can enter one under "My Rate".');
    note.innerHTML = `<span class="warn fx-text" data-fx-source="none">${esc(text.split('{code}').join(fx.wanted))}</span> ${refresh}`;
  } else {
    const source = { live: tr('联网实时汇率', 'live rate'), saved: tr('已保存的联网汇率', 'saved live rate'), user: tr('我的汇率', 'My Rate') }[fx.source] || fx.source;
    const rate = fmtNum(fx.yuan_per, fx.yuan_per >= 1 ? 4 : 6);
    const text = `1 ${fx.wanted} = ${rate} CNY · ${source}${fx.at ? ' ' + fx.at : ''}`;
    note.innerHTML = `<span class="fx-text" data-fx-source="${esc(fx.source)}"><bdi>${esc(text)}</bdi></span> ${refresh}`;
  }
  if ($('fx-refresh')) $('fx-refresh').onclick = () => refreshFx();
}

const SOURCE_TEXT = { live: ['联网实时', 'live'], cache: ['本地快照', 'cached snapshot'], fallback: ['内置兜底', 'built-in data'] };

function marketHtml(live, compact) {
  if (!live) return '';
  const src = SOURCE_TEXT[live.source] || [String(live.source || ''), ''];
  const fetched = live.fetched_at ? String(live.fetched_at).replace('T', ' ').slice(0, 16) : '—';
  const sources = live.sources ? Object.values(live.sources).join(' · ') : '';
  return `<div class="market-head"><span class="m-title">${bi('市场数据', 'Market data')}</span>
      <span class="m-src ${esc(live.source)}">${bi(src[0], src[1])}</span>
      <button type="button" class="btn small" data-market-refresh>${bi('联网刷新', 'Refresh online')}</button></div>
    <div class="m-facts"><span>${bi('数据日期', 'As of')}：<b>${esc(live.asof || '—')}</b></span>
      <span>${bi('抓取时间', 'Fetched')}：<b>${esc(fetched)}</b></span>
      ${compact ? '' : `<span>${bi('来源', 'Sources')}：${esc(sources)}</span>`}</div>
    ${live.error ? `<div class="m-error">${esc(lang.message(live.error))}</div>` : ''}
    <div class="m-progress"></div>`;
}

function renderMarket() {
  const slot = $('market-slot');
  if (slot) slot.innerHTML = marketHtml(S.live, true);
  el.market.innerHTML = marketHtml(S.live, false);
}

let marketBusy = false;
async function refreshMarket(holder) {
  if (marketBusy) return;
  marketBusy = true;
  const buttons = document.querySelectorAll('[data-market-refresh]');
  buttons.forEach((b) => { b.disabled = true; });
  const stop = status.progress(holder.querySelector('.m-progress') || holder, '正在联网获取市场数据（最长 40 秒）…', 'Fetching market data online (at most 40 s)…',
    () => call('wacc_cancel').catch(() => {}));
  // The refresh reports how many of its attempts have started.
  const poll = setInterval(() => {
    call('wacc_progress').then((p) => { if (p && p.running) stop.step(p.step, p.steps); }, () => {});
  }, 500);
  try {
    const live = await call('wacc_data', true);
    clearInterval(poll);
    S.live = live;
    stop();
    renderMarket();
    const src = SOURCE_TEXT[live.source] || [live.source, live.source];
    if (live.source === 'live') status.toast('ok', `${bi('市场数据已更新', 'Market data updated')}（${esc(live.asof || '')}）`);
    else status.toast('warn', `${bi('未能联网更新，使用', 'Could not refresh online; using')} ${bi(src[0], src[1])}${live.error ? '：' + esc(lang.message(live.error)) : ''}`, 8000);
    await refreshCountry(form.getValue('wacc_country'));
    await runCompute();
  } catch (error) {
    clearInterval(poll);
    stop();
    status.toast('error', esc(error.message || String(error)));
  } finally {
    marketBusy = false;
    document.querySelectorAll('[data-market-refresh]').forEach((b) => { b.disabled = false; });
  }
}

// ---------- files ----------
// Saving or exporting what the screen shows needs a valid form: otherwise the
// first invalid field is shown and named, and nothing is written.
function refuseInvalid() {
  const key = form.firstInvalid();
  if (!key && S.failed) {
    status.toast('error', bi('最近一次计算未成功，未保存也未导出，请先修正横幅中的问题', 'The last compute failed; nothing was saved or exported. Fix the problems in the banner first'), 8000);
    return true;
  }
  if (!key) return false;
  form.focusField(key);
  const problem = form.fieldProblem(key);
  const [main] = problem ? problemTexts(problem) : [''];
  status.toast('error', `${bi('表单有无效取值，未保存也未导出，请先修正', 'The form has an invalid value; nothing was saved or exported. Fix it first')} · ${esc(main)}`, 8000);
  return true;
}


// In the browser mode a project is opened through the browser's own file
// picker (its text goes to the back end for the same checks as the window's
// dialog) and saved as a download named after the project.
const browserFiles = transport === 'http';

function openFileNotice(detail) {
  status.toast('error', `${bi('无法打开项目文件', 'Could not open the project file')}：${esc(detail)}`, 8000);
}

async function openedProject(res) {
  if (!res.ok) { openFileNotice(res.error); return; }
  await loadValues(res.values);
  S.fileName = res.name;
  setDirty(false);
  status.toast('ok', `${bi('已打开', 'Opened')} <b>${esc(res.name)}</b>`);
}

function pickProjectFile() {
  const input = document.createElement('input');
  input.type = 'file';
  input.accept = '.trevnamodel,.json';
  input.onchange = async () => {
    const file = input.files && input.files[0];
    if (!file) return;
    try {
      const text = await file.text();
      await openedProject(await call('open_project_text', file.name, text));
    } catch (error) { openFileNotice(error.message || String(error)); }
  };
  input.click();
}

async function downloadProject() {
  try {
    const res = await call('project_download', savedValues());
    if (!res.ok) { status.toast('error', esc(res.error)); return; }
    const url = URL.createObjectURL(new Blob([res.text], { type: 'application/json' }));
    const link = document.createElement('a');
    link.href = url;
    link.download = res.name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 10000);
    S.fileName = res.name;
    setDirty(false);
    status.toast('ok', `${bi('已下载', 'Downloaded')} <b>${esc(res.name)}</b>`);
  } catch (error) { status.toast('error', esc(error.message || String(error))); }
}

async function openFile() {
  if (browserFiles) { pickProjectFile(); return; }
  try {
    const res = await call('open_file');
    if (res.cancelled) return;
    await openedProject(res);
  } catch (error) { openFileNotice(error.message || String(error)); }
}

async function saveAs() {
  if (refuseInvalid()) return;
  if (browserFiles) { await downloadProject(); return; }
  try {
    const res = await call('save_to_file', savedValues());
    if (res.cancelled) return;
    if (!res.ok) { status.toast('error', esc(res.error)); return; }
    S.fileName = res.name;
    setDirty(false);
    status.toast('ok', `${bi('已保存', 'Saved')} <code>${esc(res.path)}</code>`);
  } catch (error) { status.toast('error', esc(error.message || String(error))); }
}

async function save() {
  if (refuseInvalid()) return;
  if (!S.fileName || browserFiles) { await saveAs(); return; }
  try {
    const res = await call('save_current', savedValues());
    if (!res.ok) {
      // Without a named file the back end asks for save-as.
      if (String(res.error).includes('另存为')) { await saveAs(); return; }
      status.toast('error', esc(res.error));
      return;
    }
    S.fileName = res.name;
    setDirty(false);
    status.toast('ok', `${bi('已保存', 'Saved')} <b>${esc(res.name)}</b> · ${esc(res.savedAt)}`);
  } catch (error) { status.toast('error', esc(error.message || String(error))); }
}

async function reloadProfiles() {
  try {
    const res = await call('profiles');
    files.renderProfiles(el.profiles, (res && res.items) || []);
    if (res && res.damaged && res.damaged.length) {
      status.toast('warn', `${bi('损坏的方案文件已移到一旁', 'Damaged profile files were set aside')}：${esc(res.damaged.join('、'))}`, 8000);
    }
  } catch (error) { status.toast('error', esc(error.message || String(error))); }
}

function openProfiles() {
  el.profiles.showModal();
  reloadProfiles();
  el.profiles.querySelector('input[name="name"]').focus();
}

async function saveProfile(name, overwrite = false) {
  try {
    const res = await call('save_profile', name, savedValues(), overwrite);
    if (!res.ok && res.exists) {
      // Replacing a saved profile is asked first.
      files.confirmOverwrite(el.profiles, name);
      return;
    }
    if (!res.ok) { status.toast('error', esc(res.error)); return; }
    el.profiles.querySelector('input[name="name"]').value = '';
    status.toast('ok', `${bi('方案已保存', 'Profile saved')}：<b>${esc(res.item.name)}</b>`);
    await reloadProfiles();
  } catch (error) { status.toast('error', esc(error.message || String(error))); }
}

async function loadProfile(id) {
  try {
    const res = await call('load_profile', id);
    if (!res.ok) { status.toast('error', esc(res.error)); return; }
    el.profiles.close();
    await loadValues(res.values);
    setDirty(true);
    status.toast('ok', `${bi('已载入方案', 'Profile loaded')}：<b>${esc(res.name)}</b>`);
  } catch (error) { status.toast('error', esc(error.message || String(error))); }
}

async function deleteProfile(id, name) {
  try {
    await call('delete_profile', id);
    status.toast('ok', `${bi('已删除方案', 'Profile deleted')}：<b>${esc(name)}</b>`);
    await reloadProfiles();
  } catch (error) { status.toast('error', esc(error.message || String(error))); }
}

function exportSheets() {
  const names = [{ name: '参数', name_en: 'Parameters' }, { name: '核心指标', name_en: 'Key Metrics' }];
  return names.concat(S.schema.tables.map((t) => ({ name: t.name, name_en: t.name_en })));
}

function setupExportDialog() {
  const labels = S.schema.choices.ui_lang || [];
  const languages = [{ code: 'zh', label: '中文 (zh)' }].concat(labels.map((label) => ({ code: lang.langCode(label, ''), label: form.languageLabel(label) })))
    .filter((l, i, all) => l.code && all.findIndex((x) => x.code === l.code) === i);
  const sub = lang.langCode(form.getValue('ui_lang2'), 'en');
  files.setupExport(el.exportDlg, exportSheets(), languages, {
    lang1: lang.langCode(form.getValue('ui_lang'), 'zh'),
    lang2: sub === 'none' ? 'en' : sub,
  });
}

function openExport() {
  if (refuseInvalid()) return;
  const result = el.exportDlg.querySelector('.export-result');
  result.hidden = true;
  el.exportDlg.showModal();
  el.exportDlg.querySelector('#btn-do-export').focus();
}

async function doExport(variant, tablesWanted, langs) {
  // A value typed a moment ago is computed before the workbook is written.
  if (computeTimer) await runCompute();
  if (refuseInvalid()) { el.exportDlg.close(); return; }
  const button = el.exportDlg.querySelector('#btn-do-export');
  button.disabled = true;
  el.exportDlg.querySelector('.export-result').hidden = true;
  const stop = status.progress(el.exportDlg.querySelector('.dlg-actions'), '正在写入工作簿…', 'Writing the workbook…');
  try {
    const res = await call('export', variant, tablesWanted, langs);
    if (res.ok) {
      files.setExportResult(el.exportDlg, 'ok', '', res.path);
      status.toast('ok', `${bi('已导出', 'Exported')} <code>${esc(res.path)}</code>`, 7000);
    } else files.setExportResult(el.exportDlg, 'error', res.error);
  } catch (error) {
    files.setExportResult(el.exportDlg, 'error', error.message || String(error));
  } finally {
    stop();
    button.disabled = false;
  }
}

// ---------- wiring ----------
function wire() {
  form.bindChange(onFieldChange);
  solve.bindSolve(runSolve);
  solve.bindApply((key, text) => {
    form.setValue(key, text);
    onFieldChange(key, text, true);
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
  el.annualNav.addEventListener('click', (event) => {
    const button = event.target.closest('[data-annual]');
    if (!button) return;
    S.annual = button.dataset.annual;
    renderAnnual();
  });
  document.querySelectorAll('[data-run]').forEach((b) => { b.onclick = () => runComparison(b.dataset.run, true); });
  ownScenarios.bind((list) => {
    setOwnScenarios(list);
    setDirty(true);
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
    if (refresh) refreshMarket(refresh.closest('.market, .group-extra'));
  });
  $('btn-open').onclick = openFile;
  $('btn-save').onclick = save;
  $('btn-save-as').onclick = saveAs;
  $('btn-profiles').onclick = openProfiles;
  $('btn-export').onclick = openExport;
  document.querySelector('#error-banner .banner-close').onclick = () => status.clearError();
  for (const dialog of [el.profiles, el.exportDlg]) {
    dialog.querySelector('.dlg-close').onclick = () => dialog.close();
  }
  files.setupProfiles(el.profiles);
  files.bindProfiles({ save: saveProfile, load: loadProfile, remove: deleteProfile });
  files.bindProfileList(reloadProfiles);
  files.bindExport(doExport);
  decision.bindEdits(() => { setDirty(true); scheduleAutosave(); });
  document.addEventListener('keydown', (event) => {
    if (!(event.ctrlKey || event.metaKey)) return;
    const k = event.key.toLowerCase();
    if (k === 's') { event.preventDefault(); if (event.shiftKey) saveAs(); else save(); }
    else if (k === 'o') { event.preventDefault(); openFile(); }
    else if (k === 'e') { event.preventDefault(); openExport(); }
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
    problems.setTemplates(schema.messages);
    S.defaults = (defaults && defaults.ok && defaults.values) || schema.defaults || {};
    el.appName.textContent = schema.appName || 'Trevna';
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
    placeFxNote();
    await refreshCountry(values.wacc_country || '');
    form.setValues({ wacc_ccy: values.wacc_ccy, wacc_sector: values.wacc_sector, rd_method: values.rd_method });
    applyStaticTexts();
    setupExportDialog();
    selectTab('overview');
    if (opened) status.toast('ok', `${bi('已打开', 'Opened')} <b>${esc(current.name)}</b>`);
    else if (last && last.ok && last.savedAt) status.toast('info', `${bi('已恢复上次的表单', 'Restored the last session')} · ${esc(last.savedAt)}`);
    if (last && last.damaged) status.toast('warn', `${bi('上次的表单记录已损坏，已从默认值开始', 'The last session record was damaged; started from the defaults')}${last.setAside ? ' · ' + esc(last.setAside) : ''}`, 10000);
    decision.setEdits((opened ? current.values : (last && last.ok && last.values) || {}).decision_edits);
    await runCompute();
  } catch (error) {
    document.body.dataset.state = 'error';
    status.showError(error.message || String(error));
  }
}

start();
