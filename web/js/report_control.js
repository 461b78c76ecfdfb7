// The printable report's controller: computes what is pending, gets the
// driver sensitivity of the case, lays the report out for the current result
// (js/report.js) and prints it (the browser's print, or the window's, which
// also saves as PDF).
import { bi } from './lang.js';
import * as charts from './charts.js';
import * as status from './status.js';
import * as report from './report.js';
import { titleOf } from './chart_files.js';
import * as comparisons from './comparison_control.js';
import { fieldUnit } from './schema_fields.js';
import { currentValues } from './values.js';
import { S, tableEntry } from './state.js';

const $ = (id) => document.getElementById(id);

// What the controller does for this module: shows a tab, and waits until no
// compute is pending or running. `canvases`: the overview's charts.
const hooks = { selectTab: () => {}, settleCompute: async () => {} };
let canvases = null;

export function init({ canvases: overviewCanvases, ...given }) {
  canvases = overviewCanvases;
  Object.assign(hooks, given);
  $('btn-report').onclick = () => printReport();
  // A print started from the browser's own menu gets the report of what is at hand.
  window.addEventListener('beforeprint', () => { if (!$('report').childElementCount) buildReport(S.cmp.sensitivity.data); });
}

// A new result: the report is laid out again for it when printed.
export function clear() {
  $('report').replaceChildren();
}

// Lays the report out for the current result. The headline charts are drawn
// for it on the overview when they are not current.
function buildReport(sensitivity) {
  if (!S.result) return false;
  const was = S.tab;
  if (was !== 'overview' || !S.rendered.has('overview')) hooks.selectTab('overview');
  const pictures = ['cumulative', 'revenue', 'cashflow'].map((k) => {
    const canvas = canvases[k];
    return { title: titleOf(canvas), src: charts.hasChart(canvas) && canvas.width ? canvas.toDataURL('image/png') : '' };
  });
  if (was !== 'overview') hooks.selectTab(was);
  report.build($('report'), {
    appName: S.schema.appName || 'Trevna',
    schema: S.schema,
    values: S.computedValues || currentValues(),
    result: S.result,
    startYear: parseInt((S.computedValues || {}).start_year, 10),
    pictures,
    sensitivity: sensitivity || null,
    money: sensitivity ? comparisons.comparisonMoney(sensitivity) : null,
    unitOf: fieldUnit,
    tableEntry,
  });
  return true;
}

// The "Report" action: computes what is pending, runs the driver sensitivity
// of the case when it is not current, lays the report out and prints it.
export async function printReport() {
  await hooks.settleCompute();
  if (!S.result || S.failed) { status.toast('error', bi('最近一次计算未成功，无法生成报告', 'The last compute failed; no report can be made')); return; }
  // The report goes without the sensitivity when it cannot be had.
  const sensitivity = await comparisons.currentSensitivity();
  if (buildReport(sensitivity)) window.print();
}
