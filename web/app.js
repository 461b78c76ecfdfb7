// The page's start and wiring: starts the form from the schema, the defaults
// and the last session, recomputes on change, and routes results to the views
// and to the controllers of js/*_control.js and js/history.js. Only
// web/js/api.js talks to the bridge.
import { call, callOnExit, transport } from './js/api.js';
import { esc } from './js/escape.js';
import * as lang from './js/lang.js';
import { bi, tr, flat } from './js/lang.js';
import * as form from './js/form.js';
import * as overview from './js/overview.js';
import * as tables from './js/tables.js';
import * as decision from './js/decision.js';
import * as charts from './js/charts.js';
import * as status from './js/status.js';
import * as solve from './js/solve.js';
import * as ownScenarios from './js/own_scenarios.js';
import * as problems from './js/problems.js';
import { setUnitCatalog } from './js/units.js';
import { errorText, toastError } from './js/errors.js';
import { S, setTableList, tableEntry, tableOf } from './js/state.js';
import * as history from './js/history.js';
import * as comparisons from './js/comparison_control.js';
import { moneyOf } from './js/comparison_control.js';
import * as riskControl from './js/risk_control.js';
import * as casesControl from './js/cases_control.js';
import * as solveControl from './js/solve_control.js';
import * as market from './js/market.js';
import * as marketControl from './js/market_control.js';
import * as project from './js/project_control.js';
import * as reportControl from './js/report_control.js';
import { currentValues, savedValues, fullValues, keepOwnRate, ownRateFor, restoreOwnRates } from './js/values.js';
import { choiceNames, choiceText, fieldLabel, fieldNames, isWind, setTechnology } from './js/schema_fields.js';
import * as definitions from './js/definitions.js';
import * as chartFiles from './js/chart_files.js';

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
function setOwnScenarios(list) {
  S.own = Array.isArray(list) ? list.filter((s) => s && typeof s.name === 'string' && Array.isArray(s.changes)) : [];
  if (S.schema) ownScenarios.render($('own-scenarios'), S.schema, S.own);
}

// ---------- compute ----------
let computeTimer = 0;
let inFlight = false;
let again = false;

function scheduleCompute(delay = 400) {
  clearTimeout(computeTimer);
  computeTimer = setTimeout(runCompute, delay);
}

// Waits until no compute is pending or running: a pending one runs now.
async function settleCompute() {
  if (computeTimer) await runCompute();
  while (inFlight || again) await new Promise((resolve) => setTimeout(resolve, 50));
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
      status.showError(errorText(res, problems.messageText('page.compute_failed')));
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
  reportControl.clear();
  status.computed(res.elapsed);
  S.inputMoney = (res.ccy && res.ccy.model) || null;
  form.setUnits(res.ccy && res.ccy.money);
  form.setDerived(res.derived);
  marketControl.renderFx();
  S.live = res.waccLive || S.live;
  marketControl.renderMarket();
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
  if (comparisons.isComparison(name)) { comparisons.runComparison(name); return; }
  if (name === 'risk') { riskControl.showRisk(); return; }
  if (name === 'cases') { casesControl.showCases(); return; }
  const res = S.result;
  if (!res || S.rendered.has(name)) return;
  S.rendered.add(name);
  switch (name) {
    case 'overview':
      overview.renderCards(el.cards, res.cards, S.baseCards);
      overview.renderSummary(el.summary, res.summary, res.ccy);
      solve.renderSculptNote(el.sculptNote, res.sculpt);
      overview.renderFirstYear(el.firstYear, res.firstYear, res.ccy && res.ccy.money);
      charts.drawOverview(el.canvases, res.chart, moneyOf(res));
      break;
    case 'annual': renderAnnual(); break;
    case 'decision': decision.render(el.decision, tableOf(res, 'decision')); break;
    case 'lcoe': tables.renderStructured(el.lcoe, tableOf(res, 'lcoe')); break;
    case 'wacc': tables.renderStructured(el.wacc, tableOf(res, 'wacc')); marketControl.renderMarket(); break;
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
  history.noteChange(key, committed ? 0 : 700, label);
  if (key === 'wacc_country') { refreshCountry(value).then(() => scheduleCompute(0)); return; }
  if (key === 'ui_lang' || key === 'ui_lang2') { changeLanguage().then(() => scheduleCompute(0)); return; }
  // My rate belongs to the currency it was given for.
  if (key === 'fx_user_rate') keepOwnRate(value);
  if (key === 'display_ccy') form.setValues({ fx_user_rate: ownRateFor(value) });
  // A wind project has one rated capacity: the AC capacity follows it.
  if (key === 'gen_type') {
    setTechnology(form.getValues());
    if (isWind()) form.setValues({ cap_ac_mw: form.getValue('cap_dc_mw') });
    form.setUnits();
  }
  if (key === 'cap_dc_mw' && isWind()) form.setValues({ cap_ac_mw: value });
  scheduleCompute(committed ? 30 : 450);
  if (comparisons.isComparison(S.tab)) comparisons.scheduleComparison();
}

async function applyPreset(name) {
  const res = await call('preset', name);
  if (!res.ok) { toastError(res); return; }
  const keep = { ui_lang: form.getValue('ui_lang'), ui_lang2: form.getValue('ui_lang2'), display_ccy: form.getValue('display_ccy'),
    fx_user_rate: form.getValue('fx_user_rate'), fx_user_rates: { ...S.fxRates } };
  await loadValues({ ...res.values, ...keep });
  history.recordNow(() => `${fieldLabel('scenario')}: ${choiceText('scenario', name)}`);
  const loaded = problems.problemHtml({ code: 'page.preset_loaded', args: { name: choiceNames('scenario', name) } });
  status.toast('info', `${loaded} <button type="button" class="btn small" data-undo>${problems.problemHtml({ code: 'page.undo' })}</button>`, 8000);
  const undo = document.querySelector('.toast:last-child [data-undo]');
  if (undo) undo.onclick = async () => { undo.closest('.toast').remove(); await history.stepHistory('undo'); };
}

// A wind project saved with two capacities keeps its results; the note says
// which capacity does what.
function noteTwoCapacities(values) {
  if (!isWind()) return;
  const rated = Number(values.cap_dc_mw), ac = Number(values.cap_ac_mw);
  if (Number.isFinite(rated) && Number.isFinite(ac) && rated !== ac)
    status.toast('info', problems.problemHtml({ code: 'project.wind_capacities', args: { rated: values.cap_dc_mw, ac: values.cap_ac_mw } }), 12000);
}

// Puts a complete set of form values on the form and brings everything that depends on them up to date.
async function loadValues(values) {
  decision.setEdits(values && values.decision_edits);
  const full = fullValues(values);
  restoreOwnRates(full);
  setTechnology(full);
  noteTwoCapacities(full);
  S.scenario = full.scenario;
  setOwnScenarios(full.own_scenarios);
  const langChanged = full.ui_lang !== form.getValue('ui_lang') || full.ui_lang2 !== form.getValue('ui_lang2');
  form.setValues(full);
  await refreshCountry(full.wacc_country || '');
  form.setValues({ wacc_ccy: full.wacc_ccy, wacc_sector: full.wacc_sector, rd_method: full.rd_method });
  if (langChanged) await changeLanguage();
  marketControl.renderFx();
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

// Takes the interface languages of two language settings, with their packs.
async function setLanguages(uiLang, uiLang2) {
  const main = lang.langCode(uiLang, 'zh');
  const sub = lang.langCode(uiLang2, 'zh');
  const [mainPack, subPack] = await Promise.all([packFor(main), packFor(sub)]);
  lang.setLanguages(main, sub, mainPack.table, subPack.table, mainPack.fallback);
}

async function changeLanguage() {
  await setLanguages(form.getValue('ui_lang'), form.getValue('ui_lang2'));
  rerenderChrome();
}

// Redraws every text of the page for the current languages.
function rerenderChrome() {
  const scrollTop = el.formScroll.scrollTop;
  const open = [...el.form.querySelectorAll('details.group')].map((d) => d.open);
  form.render(el.form, S.schema, null);
  el.form.querySelectorAll('details.group').forEach((d, i) => { if (open[i] === false) d.open = false; });
  el.formScroll.scrollTop = scrollTop;
  if (S.result) { form.setUnits(S.result.ccy && S.result.ccy.money); form.setDerived(S.result.derived); }
  market.placeFxNote();
  marketControl.renderFx();
  applyStaticTexts();
  project.setupExportDialog();
  setOwnScenarios(S.own);
  S.rendered.clear();
  if (S.result) renderTab(S.tab);
  comparisons.redrawAll();
  history.refresh();
}

// ---------- wiring ----------
function wire() {
  form.bindChange(onFieldChange);
  solveControl.init({ onFieldChange });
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
  comparisons.init({
    cmpScenarios: el.cmpScenarios, cmpSensitivity: el.cmpSensitivity, sensTable: el.sensTable,
    cmpTerm: el.cmpTerm, termTable: el.termTable, tornadoMetric: el.tornadoMetric, canvases: el.canvases,
  });
  ownScenarios.bind((list) => {
    setOwnScenarios(list);
    setDirty(true);
    history.recordNow();
    scheduleAutosave();
    if (S.tab === 'scenarios') comparisons.runComparison('scenarios');
  });
  casesControl.init();
  riskControl.init({ riskHist: el.canvases.riskHist, riskExceed: el.canvases.riskExceed });
  document.querySelector('#error-banner .banner-close').onclick = () => status.clearError();
  marketControl.init({ scheduleCompute, runCompute, refreshCountry });
  project.init({
    loadValues, setDirty,
    flushCompute: async () => { if (computeTimer) await runCompute(); },
    // An opened project starts a history of its own; a loaded profile is a step.
    loaded: (kind, name) => {
      if (kind === 'project') history.restart();
      else history.recordNow(() => problems.messageText('page.profile_loaded', { name }));
    },
  });
  chartFiles.bind({
    inWindow: transport === 'window',
    savePicture: (fileName, png) => call('save_picture', fileName, png),
    copyPicture: (png) => call('copy_picture', png),
  });
  decision.bindEdits(() => { setDirty(true); scheduleAutosave(); history.noteChange('decision_edits'); });
  history.init({ loadValues, setDirty });
  definitions.bindTooltips(document);
  reportControl.init({ canvases: el.canvases, selectTab, settleCompute });
  $('btn-undo').onclick = () => history.stepHistory('undo');
  $('btn-redo').onclick = () => history.stepHistory('redo');
  document.addEventListener('keydown', (event) => {
    if (!(event.ctrlKey || event.metaKey)) return;
    const k = event.key.toLowerCase();
    // Undo and redo of the page's steps; inside a text field the keys keep their usual meaning there.
    const inField = event.target.closest && event.target.closest('input, textarea, select, [contenteditable]');
    if ((k === 'z' || k === 'y') && !inField) {
      event.preventDefault();
      history.stepHistory(k === 'y' || event.shiftKey ? 'redo' : 'undo');
      return;
    }
    if (k === 's') { event.preventDefault(); if (event.shiftKey) project.saveAs(); else project.save(); }
    else if (k === 'o') { event.preventDefault(); project.openFile(); }
    else if (k === 'e') { event.preventDefault(); project.openExport(); }
    else if (k === 'p') { event.preventDefault(); reportControl.printReport(); }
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
    setUnitCatalog(schema.units, schema.currencyWords);
    definitions.setDefinitions(schema.definitions);
    problems.setFieldNames(fieldNames);
    S.defaults = (defaults && defaults.ok && defaults.values) || schema.defaults || {};
    el.appName.textContent = schema.appName || 'Trevna';
    el.appName.title = el.appName.textContent;
    el.buildStamp.textContent = [schema.version ? 'v' + schema.version : '', schema.buildStamp || ''].filter(Boolean).join(' · ');
    if (current && current.ok && current.name) S.fileName = current.name;
    // A project the program was started on comes before the last session.
    const opened = current && current.ok && current.values && typeof current.values === 'object';
    const values = fullValues(opened ? current.values : (last && last.ok ? last.values : null));
    await setLanguages(values.ui_lang, values.ui_lang2);
    form.render(el.form, schema, schema.fieldOptions);
    setTechnology(values);
    form.setValues(values);
    restoreOwnRates(values);
    noteTwoCapacities(values);
    S.scenario = values.scenario;
    setOwnScenarios(values.own_scenarios);
    market.placeFxNote();
    await refreshCountry(values.wacc_country || '');
    form.setValues({ wacc_ccy: values.wacc_ccy, wacc_sector: values.wacc_sector, rd_method: values.rd_method });
    applyStaticTexts();
    project.setupExportDialog();
    selectTab('overview');
    if (opened) status.toast('ok', `${bi('已打开', 'Opened')} <b>${esc(current.name)}</b>`);
    else if (last && last.ok && last.savedAt) status.toast('info', `${bi('已恢复上次的表单', 'Restored the last session')} · ${esc(last.savedAt)}`);
    if (last && last.damaged) status.toast('warn', `${bi('上次的表单记录已损坏，已从默认值开始', 'The last session record was damaged; started from the defaults')}${last.setAside ? ' · ' + esc(last.setAside) : ''}`, 10000);
    decision.setEdits((opened ? current.values : (last && last.ok && last.values) || {}).decision_edits);
    history.restart();
    await runCompute();
  } catch (error) {
    document.body.dataset.state = 'error';
    status.showError(errorText(error));
  }
}

start();
