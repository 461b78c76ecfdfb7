// Cases side by side: the current form and saved profiles, two to four of
// them, with the inputs that differ, headline metrics and project cash flows
// next to each other. The view never calls the bridge: app.js binds it.
import { esc } from './escape.js';
import { bi, flat, markup, tr } from './lang.js';
import { fmtNum, fmtPct } from './format.js';
import { labelUnitPair, unitText } from './units.js';
import { metricNames } from './schema_fields.js';

// The form of each metric's figures and of its differences (rates differ in
// percentage points); its names are its card's.
const points = (d) => fmtNum(d * 100, 2);
const METRICS = {
  project_irr: [(v) => fmtPct(v), points],
  equity_irr: [(v) => fmtPct(v), points],
  project_npv: [(v) => fmtNum(v, 0)],
  equity_npv: [(v) => fmtNum(v, 0)],
  lcoe: [(v) => fmtNum(v, 4)],
  min_dscr: [(v) => fmtNum(v, 2)],
  project_payback: [(v) => fmtNum(v, 1)],
};

let onCompare = () => {};
export function bind(handler) { onCompare = handler; }

// The chooser: the current form plus every saved profile.
export function renderChooser(container, profiles) {
  container.innerHTML = `<div class="cases-pick">
      <label><input type="checkbox" value="" checked> ${bi('当前表单', 'Current form')}</label>
      ${profiles.map((p) => `<label><input type="checkbox" value="${esc(p.id)}"> ${esc(p.name)}</label>`).join('')}
      <button type="button" class="btn small primary c-run">${bi('对比', 'Compare')}</button>
    </div><div class="cases-error banner-inline" hidden></div>`;
  container.querySelector('.c-run').onclick = () => {
    const chosen = [...container.querySelectorAll('input:checked')].map((box) => box.value);
    const error = container.querySelector('.cases-error');
    error.hidden = chosen.length >= 2 && chosen.length <= 4;
    error.textContent = flat('请选择 2 到 4 个方案进行对比', 'Choose two to four cases');
    if (error.hidden) onCompare(chosen);
  };
}

export function showError(container, message) {
  const box = container.querySelector('.cases-error');
  box.hidden = !message;
  box.textContent = message || '';
}

// `data` is the back end's answer with `chosen`, the ids compared ('' for the
// current form); `fields` = key -> {label, label_en, choices, choices_en} of
// the form, to name the inputs that differ and their choices in the interface
// language.
export function renderResult(container, data, fields = {}) {
  const names = data.names.map((n, i) => (data.chosen && data.chosen[i] === '' ? tr('当前表单', 'Current form') : n));
  const head = (first) => `<tr><th>${first}</th>${names.map((n) => `<th>${esc(n)}</th>`).join('')}</tr>`;
  const label = (row) => (fields[row.key] ? bi(fields[row.key].label, fields[row.key].label_en) : esc(row.label));
  // A choice shows as the form names it; numbers and free text as they are.
  const value = (row, v) => {
    const f = fields[row.key];
    const i = f && f.choices ? f.choices.indexOf(v) : -1;
    return i >= 0 ? tr(v, f.choices_en[i] || v) : v;
  };
  // An input in the model's money, with its unit as the form shows it.
  const withUnit = (row, v) => {
    const unit = unitText(row.unit);
    const f = fields[row.key];
    return unit && !(f && f.choices && f.choices.includes(v)) ? `${v}${unit.startsWith('%') ? '' : ' '}${unit}` : v;
  };
  const inputs = data.inputs.map((row) => `<tr><th scope="row">${label(row)}</th>${row.values.map((v) => `<td class="num">${esc(withUnit(row, value(row, v)))}</td>`).join('')}</tr>`).join('');
  const metrics = data.metrics.map((m) => {
    const [fmt, fmtDiff = fmt] = METRICS[m.key];
    const { label: zh, label_en: en } = metricNames(m.key);
    const points = m.diff_unit && m.diff_unit.unit === 'pp' ? ` ${unitText(m.diff_unit)}` : '';
    const diff = (d) => (typeof d !== 'number' ? fmt(d) : (d > 0 ? '+' : '') + fmtDiff(d) + points);
    return `<tr data-metric="${esc(m.key)}"><th scope="row">${markup(labelUnitPair(zh, en, m.unit))}</th>${m.values.map((v, i) => `<td class="num">${esc(fmt(v))}${
      i > 0 ? `<span class="diff">${esc(diff(m.diff[i]))}</span>` : ''}</td>`).join('')}</tr>`;
  }).join('');
  const years = [...new Set(data.cashflows.flatMap((c) => c.yr))].sort((a, b) => a - b);
  const flows = years.map((y) => `<tr><th scope="row">${esc(y)}</th>${data.cashflows.map((c, i) => {
    const k = c.yr.indexOf(y);
    const v = k >= 0 ? c.cf_project[k] : null;
    const k0 = data.cashflows[0].yr.indexOf(y);
    const d = i > 0 && k >= 0 && k0 >= 0 ? v - data.cashflows[0].cf_project[k0] : null;
    return `<td class="num">${esc(fmtNum(v, 0))}${d !== null ? `<span class="diff">${esc((d > 0 ? '+' : '') + fmtNum(d, 0))}</span>` : ''}</td>`;
  }).join('')}</tr>`).join('');
  container.innerHTML = `<div class="scroll"><table class="grid compare-table" data-compare="cases-metrics"><thead>${head(bi('指标', 'Metric'))}</thead><tbody>${metrics}</tbody></table></div>
    <h3>${bi('不同的输入', 'Inputs that differ')}</h3>
    <div class="scroll"><table class="grid compare-table" data-compare="cases-inputs"><thead>${head(bi('参数', 'Parameter'))}</thead><tbody>${inputs}</tbody></table></div>
    <h3>${markup(labelUnitPair('全投资净现金流', 'Project net cash flow', data.unit))}</h3>
    <div class="scroll"><table class="grid compare-table" data-compare="cases-flows"><thead>${head(bi('年份', 'Year'))}</thead><tbody>${flows}</tbody></table></div>`;
}
