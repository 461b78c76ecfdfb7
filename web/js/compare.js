// Comparison views: scenarios side by side, the driver sensitivity and the
// loan-tenor sensitivity. Amounts are in the display currency of the answer;
// `money` is its money descriptor, from which every unit text is rendered.
import { esc } from './escape.js';
import { bi, markup } from './lang.js';
import { inMoney, labelUnitPair } from './units.js';
import { metricNames, presetSettings } from './schema_fields.js';
import { messageText, problemHtml } from './problems.js';
import { fmtNum, fmtPct, fmtGeneral } from './format.js';

// What a preset changes in the case, under its name.
function presetNote(row) {
  const sets = row.own ? '' : presetSettings(row.name);
  return sets ? `<div class="preset-sets">${esc(messageText('page.preset_sets', { sets }))}</div>` : '';
}

// A minimum DSCR of the sensitivity answers: "inf" / "-inf" where a case has
// no debt service, null where it has no value ("—").
export function fmtDscr(v) {
  if (v === 'inf') return '∞';
  if (v === '-inf') return '−∞';
  return fmtNum(v, 2);
}
const infinite = (values) => values.some((v) => v === 'inf' || v === '-inf');
const dscrNote = (values) => (infinite(values) ? `<p class="table-note dscr-note">${problemHtml({ code: 'dscr.infinite' })}</p>` : '');

export function renderScenarios(container, rows, current, money) {
  // Each column: the answer's member, the metric (its card names it) and its unit.
  const cols = [
    ['pirr', 'project_irr'], ['eirr', 'equity_irr'], ['npv', 'project_npv', 'money'], ['enpv', 'equity_npv', 'money'],
    ['lcoe', 'lcoe', 'price/kWh'], ['dscr', 'min_dscr'], ['payback', 'project_payback', 'yr'],
  ];
  const head = (c) => {
    const { label, label_en: en } = metricNames(c[1]);
    return markup(labelUnitPair(label, en, c[2] ? inMoney(c[2], money) : null));
  };
  container.innerHTML = `<div class="scroll"><table class="grid compare-table" data-compare="scenarios">
    <thead><tr><th>${bi('情景', 'Scenario')}</th>${cols.map((c) => `<th>${head(c)}</th>`).join('')}</tr></thead>
    <tbody>${rows.map((r) => `<tr class="${r.name === current ? 'current' : ''}">
      <th scope="row">${bi(r.name, r.name_en)}${r.name === current ? `<span class="tag">${esc(messageText('page.current'))}</span>` : ''}${presetNote(r)}</th>
      ${cols.map((c) => `<td class="num">${esc(r[c[0]])}</td>`).join('')}</tr>`).join('')}</tbody></table></div>
    <p class="table-note">${problemHtml({ code: 'page.scenarios_note', args: { unit: inMoney('money', money) } })}</p>`;
}

// The drivers by their effect on one metric, largest swing first: drivers whose
// three results are all known, then those missing a result, then the drivers
// that move nothing under the current settings. The tornado and the table
// both take this order.
export function byImpact(rows, metric) {
  const swing = (r) => {
    if (r.effect === false) return -2;
    const v = r.cells.map((c) => c[metric]);
    return v.every((x) => typeof x === 'number' && Number.isFinite(x)) ? Math.abs(v[2] - v[0]) : -1;
  };
  return rows.map((r, i) => ({ r, i, s: swing(r) })).sort((a, b) => b.s - a.s || a.i - b.i).map((x) => x.r);
}

// `unitOf(key)` gives a field's unit as the form shows it, so that each base
// value reads as it does in the form (7 % rather than 0.07).
export function renderSensitivity(container, data, money, metric = 'irr', unitOf = () => '') {
  const levels = data.level_names || [];
  const metrics = [['project_irr'], ['equity_irr'], ['project_npv', 'money'], ['min_dscr']];
  const groupHead = metrics.map(([key, unit]) => {
    const { label, label_en: en } = metricNames(key);
    return `<th colspan="3" class="grp">${markup(labelUnitPair(label, en, unit ? inMoney(unit, money) : null))}</th>`;
  }).join('');
  // "基准 Base" is the back end's Chinese and English in one text; "+10%" reads left to right everywhere.
  const levelHtml = (level) => bi(level.label, level.label_en);
  const levelHead = metrics.map(() => levels.map((l, i) => `<th class="lvl-head${i === 1 ? ' base' : ''}">${levelHtml(l)}</th>`).join('')).join('');
  const cells = (r, pick) => r.cells.map((c, i) => `<td class="num${i === 1 ? ' base' : ''}">${esc(pick(c))}</td>`).join('');
  const baseText = (r) => {
    if (r.base_text === undefined) return fmtGeneral(r.base);
    const unit = unitOf(r.key) || '';
    return unit ? `${r.base_text}${unit.startsWith('%') ? '' : ' '}${unit}` : r.base_text;
  };
  const body = byImpact(data.rows || [], metric).map((r) => {
    const head = `<th scope="row">${bi(r.label, r.label_en)}</th><td class="num muted">${esc(baseText(r))}</td>`;
    if (r.effect === false) {
      return `<tr class="no-effect" data-key="${esc(r.key)}">${head}
        <td colspan="${metrics.length * 3}" class="reason">${bi('无影响', 'No effect')}<span class="why">${bi(r.reason, r.reason_en)}</span></td></tr>`;
    }
    return `<tr data-key="${esc(r.key || '')}">${head}
      ${cells(r, (c) => fmtPct(c.irr))}${cells(r, (c) => fmtPct(c.eq_irr))}${cells(r, (c) => fmtNum(c.npv, 0))}${cells(r, (c) => fmtDscr(c.dscr))}
    </tr>`;
  }).join('');
  container.innerHTML = `<div class="scroll"><table class="grid compare-table sens-table" data-compare="sensitivity">
    <thead><tr><th rowspan="2">${bi('驱动因素', 'Driver')}</th><th rowspan="2">${bi('基准值', 'Base value')}</th>${groupHead}</tr>
      <tr class="second">${levelHead}</tr></thead>
    <tbody>${body}</tbody></table></div>
    <p class="table-note">${problemHtml({ code: 'page.sensitivity_note', args: { unit: inMoney('money', money) } })}</p>
    ${dscrNote((data.rows || []).filter((r) => r.effect !== false).flatMap((r) => r.cells.map((c) => c.dscr)))}`;
}

export function renderTerm(container, rows, currentTenor) {
  const pct = (v) => fmtPct(v);
  container.innerHTML = `<div class="scroll"><table class="grid compare-table" data-compare="term">
    <thead><tr><th>${bi('借款期限（年）', 'Loan tenor (yr)')}</th><th>${bi('全投资 IRR', 'Project IRR')}</th><th>${bi('全投资 MIRR', 'Project MIRR')}</th>
      <th>${bi('资本金 IRR', 'Equity IRR')}</th><th>${bi('资本金 MIRR', 'Equity MIRR')}</th><th>${bi('最小 DSCR', 'Min DSCR')}</th></tr></thead>
    <tbody>${rows.map((r) => `<tr class="${String(r.term) === String(currentTenor) ? 'current' : ''}">
      <th scope="row">${esc(r.term)}</th><td class="num">${esc(pct(r.pirr))}</td><td class="num">${esc(pct(r.pmirr))}</td>
      <td class="num">${esc(pct(r.eirr))}</td><td class="num">${esc(pct(r.emirr))}</td><td class="num">${esc(fmtDscr(r.dscr))}</td></tr>`).join('')}</tbody>
    </table></div>${dscrNote(rows.map((r) => r.dscr))}`;
}
