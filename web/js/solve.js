// The Solve panel: a target metric, its value and one driver; one-click
// questions; the solved case with "apply to the form". Also the note on a
// loan sculpted to a DSCR. The view never calls the bridge: the controller
// binds the handlers and hands back the answers.
import { esc } from './escape.js';
import { bi, flat } from './lang.js';
import { fmtNum, fmtPct, parseUserNumber } from './format.js';
import { hasMessage, problemTexts } from './problems.js';
import { inMoney, unitText } from './units.js';
import { inputMoney, inputUnit } from './schema_fields.js';

// Targets: the metric, its label (the card's) and how its value is typed.
const TARGETS = [
  { key: 'project_irr', zh: '全投资 IRR（税后）', en: 'Project IRR (after tax)', kind: 'pct' },
  { key: 'equity_irr', zh: '资本金 IRR', en: 'Equity IRR', kind: 'pct' },
  { key: 'project_npv', zh: '全投资 NPV', en: 'Project NPV', kind: 'money' },
  { key: 'equity_npv', zh: '资本金 NPV', en: 'Equity NPV', kind: 'money' },
  { key: 'min_dscr', zh: '最小 DSCR', en: 'Min DSCR', kind: 'ratio' },
  { key: 'avg_dscr', zh: '平均 DSCR', en: 'Avg DSCR', kind: 'ratio' },
  { key: 'lcoe', zh: 'LCOE', en: 'LCOE', kind: 'price' },
];
// The unit of a target's figures; a rate is typed and shown in percent.
const UNITS = { pct: '%', money: 'money', ratio: 'x', price: 'price/kWh' };

// The one-click questions: target, the value it starts from, driver.
const QUESTIONS = [
  { id: 'breakeven', zh: '盈亏平衡电价（全投资 NPV = 0）', en: 'Break-even tariff (project NPV = 0)', target: 'project_npv', value: '0', driver: 'benchmark_tariff' },
  { id: 'equity-irr', zh: '达到目标资本金 IRR 的电价', en: 'Tariff for the target equity IRR', target: 'equity_irr', value: '12', driver: 'benchmark_tariff' },
  { id: 'max-epc', zh: '达到目标全投资 IRR 的最高电站 EPC 单价', en: 'Highest station EPC price for the target project IRR', target: 'project_irr', value: '8', driver: 'epc_price_station' },
  { id: 'max-debt', zh: '满足最小 DSCR 的最高债务占比', en: 'Highest debt ratio at the minimum DSCR', target: 'min_dscr', value: '1.3', driver: 'debt_ratio' },
];

let root = null;
let fields = [];  // the drivers a solve may vary: { key, label, label_en, kind, group, group_en }
let names = {};  // every form field's name: key -> { label, label_en }
let solveHandler = () => {};
let applyHandler = () => {};
let lastAnswer = null;

export function bindSolve(handler) { solveHandler = handler; }
export function bindApply(handler) { applyHandler = handler; }

function fieldOf(key) { return fields.find((f) => f.key === key); }
function targetOf(key) { return TARGETS.find((t) => t.key === key); }

// A message of the back end as [main text, secondary text or '']: its
// template in each language with the arguments filled in; the names inside
// (the driver's and the target's labels) are translated too.
function messageParts(message) {
  if (!message || !hasMessage(message.code)) return [String((message && (message.text || message.error)) || ''), ''];
  const args = { ...(message.args || {}) };
  const field = names[args.driver];
  const target = TARGETS.find((t) => t.key === args.target);
  if (field) args.driver = { label: field.label, label_en: field.label_en };
  if (target) args.target = { label: target.zh, label_en: target.en };
  return problemTexts({ code: message.code, args });
}

export function messageText(message) {
  return messageParts(message)[0];
}

function messageHtml(message) {
  const [main, sub] = messageParts(message);
  return `<bdi>${esc(main)}</bdi>${sub ? `<span class="t-sub"><bdi>${esc(sub)}</bdi></span>` : ''}`;
}

function driverOptions(selected) {
  const groups = [];
  for (const f of fields) {
    let g = groups.find((x) => x.title === f.group);
    if (!g) { g = { title: f.group, title_en: f.group_en, items: [] }; groups.push(g); }
    g.items.push(f);
  }
  return groups.map((g) => `<optgroup label="${esc(flat(g.title, g.title_en, ' / '))}">${g.items.map((f) =>
    `<option value="${esc(f.key)}"${f.key === selected ? ' selected' : ''}>${esc(flat(f.label, f.label_en, ' / '))}${f.kind === 'pct' ? ' (%)' : ''}</option>`).join('')}</optgroup>`).join('');
}

// Draws the panel for the form's schema; keeps what the user chose.
export function render(container, schema) {
  root = container;
  fields = [];
  names = {};
  // The back end names the drivers: real inputs that the model reads.
  const drivers = new Set(schema.solveDrivers || []);
  for (const group of schema.groups) {
    for (const def of group.fields) {
      names[def.key] = { label: def.label, label_en: def.label_en };
      if (drivers.has(def.key)) {
        fields.push({ key: def.key, label: def.label, label_en: def.label_en, kind: def.kind, u: inputUnit(def), group: group.title, group_en: group.title_en });
      }
    }
  }
  const prior = readForm() || { target: 'equity_irr', value: '12', driver: 'benchmark_tariff' };
  container.innerHTML = `
    <div class="panel-head"><h2>${bi('目标求解', 'Goal seek')}</h2></div>
    <div class="box solve-box">
      <div class="solve-questions" role="group">${QUESTIONS.map((q) =>
        `<button type="button" class="btn small" data-question="${esc(q.id)}">${bi(q.zh, q.en)}</button>`).join('')}</div>
      <form class="solve-form" novalidate autocomplete="off">
        <label><span class="s-label">${bi('目标指标', 'Target')}</span>
          <select name="target">${TARGETS.map((t) => `<option value="${esc(t.key)}"${t.key === prior.target ? ' selected' : ''}>${esc(flat(t.zh, t.en, ' / '))}</option>`).join('')}</select></label>
        <label><span class="s-label">${bi('目标值', 'Value')}</span>
          <span class="s-value"><input name="value" type="text" inputmode="decimal" class="num" value="${esc(prior.value)}"><span class="s-unit"></span></span></label>
        <label><span class="s-label">${bi('求解变量', 'Driver')}</span>
          <select name="driver">${driverOptions(prior.driver)}</select></label>
        <button type="submit" class="btn primary" data-solve>${bi('求解', 'Solve')}</button>
      </form>
      <p class="table-note">${bi('从变量当前值出发，在其允许范围内寻找使目标指标达到目标值的取值；表单本身不变，除非点击「应用到表单」。',
        'Searches the driver\'s allowed range, starting from its current value, for the value that brings the target to the given value; the form stays as it is until you apply the result.')}</p>
    </div>
    <div class="solve-result" aria-live="polite"></div>`;
  const formEl = container.querySelector('.solve-form');
  formEl.addEventListener('submit', (event) => { event.preventDefault(); submit(); });
  formEl.target.addEventListener('change', updateUnit);
  for (const button of container.querySelectorAll('[data-question]')) {
    button.addEventListener('click', () => {
      const q = QUESTIONS.find((x) => x.id === button.dataset.question);
      formEl.target.value = q.target;
      formEl.driver.value = q.driver;
      formEl.value.value = q.value;
      updateUnit();
      submit();
    });
  }
  updateUnit();
  if (lastAnswer) showAnswer(lastAnswer);
}

function readForm() {
  const formEl = root && root.querySelector('.solve-form');
  if (!formEl) return null;
  return { target: formEl.target.value, value: formEl.value.value, driver: formEl.driver.value };
}

function updateUnit() {
  const formEl = root.querySelector('.solve-form');
  const target = targetOf(formEl.target.value);
  root.querySelector('.s-unit').textContent = unitText(inMoney(UNITS[target ? target.kind : 'ratio'], inputMoney()));
}

function submit() {
  const request = readForm();
  const target = targetOf(request.target);
  const typed = parseUserNumber(request.value);
  const resultEl = root.querySelector('.solve-result');
  if (!Number.isFinite(typed)) {
    lastAnswer = null;
    resultEl.innerHTML = `<div class="banner-inline solve-error">${esc(messageText({ code: 'solve.bad_value', args: { value: request.value } }))}</div>`;
    return;
  }
  const value = target && target.kind === 'pct' ? typed / 100 : typed;
  resultEl.innerHTML = `<div class="muted"><span class="spinner small"></span> ${bi('正在求解…', 'Solving…')}</div>`;
  root.querySelector('[data-solve]').disabled = true;
  Promise.resolve(solveHandler({ target: request.target, value, driver: request.driver }))
    .finally(() => { root.querySelector('[data-solve]').disabled = false; });
}

function metricText(kind, x) {
  if (kind === 'pct') return fmtPct(x, 4);
  if (kind === 'money') return fmtNum(x, 2);
  if (kind === 'price') return fmtNum(x, 6);
  return fmtNum(x, 4);
}

// Shows an answer of "solve" (or a failed call as {ok: false, error}).
export function showAnswer(answer) {
  lastAnswer = answer;
  if (!root) return;
  const resultEl = root.querySelector('.solve-result');
  if (!answer || !answer.ok) {
    resultEl.innerHTML = `<div class="banner-inline solve-error" data-code="${esc((answer && answer.code) || '')}">${messageHtml(answer)}</div>`;
    return;
  }
  const field = fieldOf(answer.driver) || { label: answer.driver, label_en: answer.driver, kind: 'float' };
  const target = targetOf(answer.target);
  // The metric reached as every result is shown: in the display currency.
  const reached = answer.shown || { achieved: answer.achieved, unit: answer.unit };
  const unit = field.kind === 'pct' ? '%' : unitText(field.u);
  const cards = (answer.payload && answer.payload.cards) || [];
  const shown = ['project_irr', 'equity_irr', 'project_npv', 'equity_npv', 'min_dscr', 'avg_dscr', 'lcoe', 'project_payback'];
  resultEl.innerHTML = `
    <div class="box solve-answer">
      <table class="kv">
        <tr><th>${bi(field.label, field.label_en)}</th><td class="solve-x" data-form-text="${esc(answer.formText)}">${esc(answer.formText)}${unit ? ` <small>${esc(unit)}</small>` : ''}</td></tr>
        <tr><th>${bi(target.zh, target.en)}</th><td class="solve-achieved">${esc(metricText(target.kind, reached.achieved))}${target.kind !== 'pct' ? ` <small>${esc(unitText(reached.unit))}</small>` : ''}</td></tr>
        <tr><th>${bi('模型运行次数', 'Model runs')}</th><td class="solve-runs">${esc(answer.runs)}</td></tr>
      </table>
      <div class="solve-actions"><button type="button" class="btn primary" data-apply>${bi('应用到表单', 'Apply to the form')}</button></div>
      <h3>${bi('求解后的主要指标', 'Key metrics of the solved case')}</h3>
      <table class="kv solve-metrics">${cards.filter((c) => shown.includes(c.key)).map((c) =>
        `<tr data-key="${esc(c.key)}"><th>${bi(c.label, c.label_en)}</th><td>${esc(c.text)}${unitText(c.u) ? ` <small>${esc(unitText(c.u))}</small>` : ''}</td></tr>`).join('')}</table>
    </div>`;
  resultEl.querySelector('[data-apply]').addEventListener('click', () => applyHandler(answer.driver, answer.formText));
}

// The note on a sculpted loan under the summary; empty when there is none.
export function renderSculptNote(container, note) {
  if (!container) return;
  container.hidden = !note;
  container.innerHTML = note
    ? `<span class="tag">${bi('雕塑还款', 'Sculpted debt')}</span> <span class="sculpt-text" data-code="${esc(note.code)}">${messageHtml(note)}</span>`
    : '';
}
