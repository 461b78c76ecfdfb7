// The Risk tab: uncertain inputs with their distributions (in the field's own
// units), the run settings, and the statistics of a Monte Carlo run. The view
// never calls the bridge: app.js binds its handlers.
import { esc } from './escape.js';
import { bi, tr, flat, markup } from './lang.js';
import { labelUnitPair, unitText } from './units.js';
import { metricNames as cardNames } from './schema_fields.js';
import { fmtNum, fmtPct, fmtGeneral, parseUserNumber } from './format.js';
import { messageText, problemHtml } from './problems.js';

const DISTS = [['normal', '正态', 'Normal'], ['triangular', '三角', 'Triangular'], ['uniform', '均匀', 'Uniform']];
const PARAMS = {
  normal: [['mean', '均值', 'Mean'], ['sd', '标准差', 'Std. dev.']],
  triangular: [['low', '最小值', 'Low'], ['mode', '最可能值', 'Mode'], ['high', '最大值', 'High']],
  uniform: [['low', '最小值', 'Low'], ['high', '最大值', 'High']],
};
// The kind of each metric's figures; its names are its card's.
export const METRICS = {
  project_irr: 'pct',
  equity_irr: 'pct',
  project_npv: 'money',
  equity_npv: 'money',
  min_dscr: 'ratio',
  lcoe: 'lcoe',
};

// [main, sub] names of a metric's statistics, with the unit the answer gives them.
export function metricNames(stats) {
  const { label, label_en: en } = cardNames(stats.metric);
  return labelUnitPair(label, en, stats.unit);
}

export function fmtMetric(metric, v) {
  const kind = METRICS[metric];
  if (kind === 'pct') return fmtPct(v);
  if (kind === 'money') return fmtNum(v, 0);
  if (kind === 'lcoe') return fmtNum(v, 4);
  return fmtNum(v, 2);
}

let handlers = { run() {}, cancel() {}, reset() {}, metric() {} };
export function bind(h) { handlers = { ...handlers, ...h }; }

// Draws the settings. `options` = {inputs, runs, seed, hurdle, covenant,
// correlation}; `fields` = key -> {label, label_en, unit} of the form.
export function renderSettings(container, options, fields) {
  const label = (key) => (fields[key] ? bi(fields[key].label, fields[key].label_en) : esc(key));
  const unit = (key) => (fields[key] && unitText(fields[key].u) ? `<span class="muted unit">${esc(unitText(fields[key].u))}</span>` : '');
  const rows = options.inputs.map((input, i) => {
    const params = PARAMS[input.dist] || PARAMS.normal;
    return `<tr data-i="${i}" data-key="${esc(input.key)}">
      <td><input type="checkbox" class="r-on" ${input.off ? '' : 'checked'} aria-label="${esc(tr('启用', 'Use'))}"></td>
      <th scope="row">${label(input.key)} ${unit(input.key)}</th>
      <td><select class="r-dist">${DISTS.map(([v, zh, en]) => `<option value="${v}" ${v === input.dist ? 'selected' : ''}>${esc(flat(zh, en))}</option>`).join('')}</select></td>
      <td><div class="r-params">${params.map(([k, zh, en]) => `<label class="r-param"><span>${esc(flat(zh, en))}</span>
        <input type="text" inputmode="decimal" data-p="${k}" value="${esc(input[k] === undefined ? '' : fmtGeneral(input[k]))}"></label>`).join('')}</div></td></tr>`;
  }).join('');
  const keys = options.inputs.map((x) => x.key);
  const corr = options.correlation || {};
  const pick = (cls, chosen) => `<select class="${cls}"><option value="">${esc(flat('无', 'None'))}</option>${keys.map((k) =>
    `<option value="${esc(k)}" ${k === chosen ? 'selected' : ''}>${esc(fields[k] ? flat(fields[k].label, fields[k].label_en) : k)}</option>`).join('')}</select>`;
  container.innerHTML = `<div class="scroll"><table class="grid risk-inputs">
      <thead><tr><th></th><th>${bi('不确定输入', 'Uncertain input')}</th><th>${bi('分布', 'Distribution')}</th><th>${bi('分布参数', 'Parameters')}</th></tr></thead>
      <tbody>${rows}</tbody></table></div>
    <div class="risk-settings">
      <label>${bi('模拟次数', 'Runs')} <input type="text" inputmode="numeric" class="r-runs" value="${esc(options.runs)}"></label>
      <label>${bi('随机种子', 'Seed')} <input type="text" inputmode="numeric" class="r-seed" value="${esc(options.seed)}"></label>
      <label>${bi('资本金 IRR 门槛（%）', 'Equity IRR hurdle (%)')} <input type="text" inputmode="decimal" class="r-hurdle" value="${esc(options.hurdle)}"></label>
      <label>${bi('DSCR 约束', 'DSCR covenant')} <input type="text" inputmode="decimal" class="r-covenant" value="${esc(options.covenant)}"></label>
      <label>${bi('相关性', 'Correlation')} ${pick('r-c1', corr.first)} ${pick('r-c2', corr.second)}</label>
      <label>${bi('相关系数', 'Coefficient')} <input type="text" inputmode="decimal" class="r-rho" value="${esc(corr.rho === undefined ? '' : corr.rho)}"></label>
    </div>
    <p class="table-note r-corr-note">${problemHtml({ code: 'risk.correlation_note' })}</p>
    <div class="risk-actions">
      <button type="button" class="btn primary r-run">${bi('运行', 'Run')}</button>
      <button type="button" class="btn r-cancel" hidden>${bi('取消', 'Cancel')}</button>
      <button type="button" class="btn small r-reset">${bi('恢复默认', 'Defaults')}</button>
      <div class="risk-progress" hidden role="progressbar" aria-valuemin="0" aria-valuemax="100"><div class="bar"><span></span></div><span class="r-pct"></span></div>
    </div>
    <div class="risk-error banner-inline" hidden></div>`;
  container.querySelector('.r-run').onclick = () => handlers.run();
  container.querySelector('.r-cancel').onclick = () => handlers.cancel();
  container.querySelector('.r-reset').onclick = () => handlers.reset();
  for (const select of container.querySelectorAll('.r-dist')) {
    select.onchange = () => {
      const now = readSettings(container, options).options;
      now.inputs[Number(select.closest('tr').dataset.i)].dist = select.value;
      renderSettings(container, now, fields);
    };
  }
}

// The settings as typed: {options} ready for the bridge, or {error}.
export function readSettings(container, previous) {
  const num = (text) => parseUserNumber(text);
  const inputs = [];
  let error = '';
  for (const row of container.querySelectorAll('.risk-inputs tbody tr')) {
    const input = { key: row.dataset.key, dist: row.querySelector('.r-dist').value };
    if (!row.querySelector('.r-on').checked) input.off = true;
    for (const field of row.querySelectorAll('[data-p]')) {
      const v = num(field.value);
      if (Number.isNaN(v)) error = error || flat('分布参数应为数字', 'Distribution parameters must be numbers');
      else input[field.dataset.p] = v;
    }
    inputs.push(input);
  }
  const options = {
    ...previous,
    inputs,
    runs: num(container.querySelector('.r-runs').value),
    seed: num(container.querySelector('.r-seed').value),
    hurdle: num(container.querySelector('.r-hurdle').value),
    covenant: num(container.querySelector('.r-covenant').value),
    correlation: null,
  };
  const c1 = container.querySelector('.r-c1').value;
  const c2 = container.querySelector('.r-c2').value;
  const rho = num(container.querySelector('.r-rho').value);
  if (c1 && c2) options.correlation = { first: c1, second: c2, rho: Number.isNaN(rho) ? 0 : rho };
  for (const k of ['runs', 'seed', 'hurdle', 'covenant'])
    if (Number.isNaN(options[k])) error = error || flat('设置应为数字', 'Settings must be numbers');
  return { options, error };
}

// What the bridge gets: only the inputs in use.
export function requestOf(options) {
  const inputs = options.inputs.filter((x) => !x.off).map(({ off, ...rest }) => rest);
  const used = new Set(inputs.map((x) => x.key));
  const c = options.correlation;
  const correlation = c && used.has(c.first) && used.has(c.second) ? c : null;
  return { ...options, inputs, correlation };
}

export function showRunning(container, running, fraction = 0) {
  container.querySelector('.r-run').disabled = running;
  container.querySelector('.r-cancel').hidden = !running;
  const bar = container.querySelector('.risk-progress');
  bar.hidden = !running;
  const pct = Math.round(fraction * 100);
  bar.setAttribute('aria-valuenow', String(pct));
  bar.querySelector('.bar span').style.width = pct + '%';
  bar.querySelector('.r-pct').textContent = pct + '%';
}

export function showError(container, message) {
  const box = container.querySelector('.risk-error');
  box.hidden = !message;
  box.textContent = message || '';
}

// The result table and the per-metric chart chooser. Each metric's lender's
// case (the low value of a return, the high value of a cost) is marked.
export function renderResult(container, result, chosen) {
  const cols = [['base', '基准', 'Base'], ['mean', '均值', 'Mean'], ['std', '标准差', 'Std. dev.'],
    ['p10', 'P10', 'P10'], ['p50', 'P50', 'P50'], ['p90', 'P90', 'P90'], ['p99', 'P99', 'P99']];
  const lenderTitle = messageText('risk.lender_case');
  const cell = (m, k) => {
    const text = esc(k === 'std' && METRICS[m.metric] === 'pct' ? fmtPct(m[k]) : fmtMetric(m.metric, m[k]));
    return k === m.lender_case
      ? `<td class="num lender-case" title="${esc(lenderTitle)}">${text} ★</td>`
      : `<td class="num">${text}</td>`;
  };
  const body = result.metrics.map((m) => `<tr class="${m.metric === chosen ? 'current' : ''}" data-metric="${esc(m.metric)}">
      <th scope="row">${markup(metricNames(m))}</th>
      ${cols.map(([k]) => cell(m, k)).join('')}
      <td class="num">${esc(fmtNum(m.count, 0))}</td></tr>`).join('');
  // A share with its threshold and the runs it is taken over (answers that
  // do not say how many runs count show the share alone, as before).
  const over = result.below_runs || {};
  const share = (v, threshold, runs) => {
    const text = typeof v === 'number' ? fmtPct(v, 1) : '—';
    if (typeof runs !== 'number') return `${text} (< ${threshold})`;
    return messageText('risk.share_over', { share: text, threshold, runs: fmtNum(runs, 0) });
  };
  const stats = (name) => result.metrics.find((m) => m.metric === name) || {};
  const counted = (code, runs) => (runs > 0 ? `<div class="r-fact-note">${problemHtml({ code, args: { runs: fmtNum(runs, 0) } })}</div>` : '');
  // A fact's label: a [zh, en] pair, or a message code of the catalog.
  const factLabel = (zh, en) => (en === null ? problemHtml({ code: zh }) : bi(zh, en));
  const fact = (zh, en, value, cls = '', note = '') => `<div class="fact"><div class="f-lbl">${factLabel(zh, en)}</div><b class="${cls}">${esc(value)}</b>${note}</div>`;
  const facts = [
    ['有效次数', 'Valid runs', `${fmtNum(result.valid, 0)} / ${fmtNum(result.runs, 0)}`, ''],
    ['超出范围', 'Out of range', fmtNum(result.out_of_range, 0), ''],
    ['模型拒绝', 'Rejected', fmtNum(result.rejected, 0), ''],
    ['随机种子', 'Seed', String(result.seed), ''],
    ['page.risk_below_irr', null, share(result.below.equity_irr, `${fmtNum(result.hurdle, 2)}%`, over.equity_irr), 'r-below-irr',
      counted('risk.no_irr_below', stats('equity_irr').minus_inf)],
    ['page.risk_below_dscr', null, share(result.below.min_dscr, fmtNum(result.covenant, 2), over.min_dscr), 'r-below-dscr',
      counted('risk.no_service_above', stats('min_dscr').plus_inf)],
  ];
  container.innerHTML = `<div class="risk-facts">${facts.map((f) => fact(...f)).join('')}</div>
    <div class="scroll"><table class="grid compare-table risk-table" data-compare="risk">
      <thead><tr><th>${bi('指标', 'Metric')}</th>${cols.map(([, zh, en]) => `<th>${bi(zh, en)}</th>`).join('')}<th>${bi('有效次数', 'Valid runs')}</th></tr></thead>
      <tbody>${body}</tbody></table></div>
    <p class="table-note r-percentile-note">${problemHtml({ code: 'risk.percentile_note' })} ${problemHtml({ code: 'risk.lender_mark' })}</p>`;
  for (const row of container.querySelectorAll('tr[data-metric]')) row.onclick = () => handlers.metric(row.dataset.metric);
}
