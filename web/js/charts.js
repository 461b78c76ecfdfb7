// Charts drawn with the vendored Chart.js (web/vendor/chart.umd.js, loaded
// as a classic script before the modules). Every chart is kept by its canvas
// and replaced whole when new data arrive.
import { tr, flat, oneLine } from './lang.js';
import { inMoney, labelUnitPair, unitPair } from './units.js';
import { metricNames } from './schema_fields.js';
import { fmtNum, fmtPct, distinctLabels } from './format.js';
import { byImpact } from './compare.js';
import { problemTexts } from './problems.js';

const charts = new Map();
const COLORS = {
  project: '#1f6feb', equity: '#d97706', revenue: '#2f9e6b', opex: '#c2410c',
  pos: 'rgba(47,158,107,0.75)', neg: 'rgba(200,60,60,0.75)', grid: 'rgba(22,50,79,0.08)',
  low: 'rgba(200,60,60,0.8)', high: 'rgba(31,111,235,0.8)', dscr: '#6b7c8f',
};

export function chartsAvailable() {
  return typeof window.Chart === 'function';
}

function draw(canvas, config) {
  if (!canvas) return null;
  if (!chartsAvailable()) {
    // Without the vendored library the tables still stand; say why the chart is missing.
    const box = canvas.parentElement;
    if (box && !box.querySelector('.no-chart')) {
      const note = document.createElement('p');
      note.className = 'no-chart muted';
      note.textContent = flat('图表库未安装（scripts/vendor-web）', 'Chart library not installed (scripts/vendor-web)', ' · ');
      box.appendChild(note);
    }
    return null;
  }
  const old = charts.get(canvas);
  if (old) old.destroy();
  const chart = new window.Chart(canvas, config);
  charts.set(canvas, chart);
  return chart;
}

function baseOptions(yTitle) {
  return {
    responsive: true,
    maintainAspectRatio: false,
    animation: false,
    interaction: { mode: 'index', intersect: false },
    plugins: { legend: { position: 'bottom', labels: { boxWidth: 12, usePointStyle: true } } },
    scales: {
      x: { grid: { color: COLORS.grid } },
      y: { grid: { color: COLORS.grid }, title: { display: Boolean(yTitle), text: yTitle } },
    },
  };
}

// Shades the construction years behind the data.
const constructionShade = {
  id: 'constructionShade',
  beforeDatasetsDraw(chart, args, opts) {
    const t = opts && opts.years;
    if (!t) return;
    const x = chart.scales.x;
    const { top, bottom } = chart.chartArea;
    const left = x.type === 'linear' ? x.getPixelForValue(0.5) : x.getPixelForValue(0) - (x.getPixelForValue(1) - x.getPixelForValue(0)) / 2;
    const right = x.type === 'linear' ? x.getPixelForValue(t + 0.5) : x.getPixelForValue(t - 1) + (x.getPixelForValue(1) - x.getPixelForValue(0)) / 2;
    const ctx = chart.ctx;
    ctx.save();
    ctx.fillStyle = 'rgba(217,119,6,0.08)';
    ctx.fillRect(left, top, right - left, bottom - top);
    ctx.fillStyle = 'rgba(146,84,9,0.85)';
    ctx.font = '11px sans-serif';
    ctx.fillText(opts.label || '', left + 4, top + 12);
    ctx.restore();
  },
};

// Marks where a cumulative series first turns from negative to non-negative.
const paybackMarks = {
  id: 'paybackMarks',
  afterDatasetsDraw(chart, args, opts) {
    const marks = (opts && opts.marks) || [];
    const x = chart.scales.x;
    const y = chart.scales.y;
    const ctx = chart.ctx;
    const { top, bottom } = chart.chartArea;
    ctx.save();
    marks.forEach((m, i) => {
      const px = x.getPixelForValue(m.x);
      const py = y.getPixelForValue(0);
      ctx.strokeStyle = m.color;
      ctx.setLineDash([4, 4]);
      ctx.beginPath();
      ctx.moveTo(px, top);
      ctx.lineTo(px, bottom);
      ctx.stroke();
      ctx.setLineDash([]);
      ctx.fillStyle = m.color;
      ctx.beginPath();
      ctx.arc(px, py, 5, 0, Math.PI * 2);
      ctx.fill();
      ctx.font = 'bold 11px sans-serif';
      const text = m.label;
      const w = ctx.measureText(text).width;
      const tx = Math.min(px + 6, chart.chartArea.right - w - 2);
      ctx.fillText(text, tx, top + 14 + i * 14);
    });
    ctx.restore();
  },
};

// The fractional year at which a cumulative series crosses zero upwards for good.
export function crossing(years, values) {
  let lastNeg = -1;
  for (let i = 0; i < values.length; i++) if (values[i] !== null && values[i] < 0) lastNeg = i;
  if (lastNeg < 0 || lastNeg === values.length - 1) return null;
  const a = values[lastNeg];
  const b = values[lastNeg + 1];
  if (a === null || b === null || b === a) return null;
  return years[lastNeg] + (-a) / (b - a) * (years[lastNeg + 1] - years[lastNeg]);
}

const YEAR_TICKS = { stepSize: 1, precision: 0 };

// `money`: the money descriptor of the series.
export function drawOverview(canvases, chart, money) {
  if (!chart || !chart.yr) return;
  const yr = chart.yr;
  const unit = oneLine(unitPair(inMoney('money', money)), ' / ');
  const t = chart.t || 0;
  const build = tr('建设期', 'Construction');
  const points = (series) => yr.map((y, i) => ({ x: y, y: series[i] }));

  const pp = crossing(yr, chart.cum_p);
  const pe = crossing(yr, chart.cum_e);
  const marks = [];
  if (pp !== null) marks.push({ x: pp, color: COLORS.project, label: `${tr('全投资回收', 'Project payback')} ${fmtNum(pp, 1)}` });
  if (pe !== null) marks.push({ x: pe, color: COLORS.equity, label: `${tr('资本金回收', 'Equity payback')} ${fmtNum(pe, 1)}` });
  const cumOptions = baseOptions(unit);
  cumOptions.scales.x = { type: 'linear', min: 0.5, max: yr[yr.length - 1] + 0.5, ticks: YEAR_TICKS, grid: { color: COLORS.grid }, title: { display: true, text: tr('项目年', 'Project year') } };
  cumOptions.plugins.constructionShade = { years: t, label: build };
  cumOptions.plugins.paybackMarks = { marks };
  draw(canvases.cumulative, {
    type: 'line',
    data: {
      datasets: [
        { label: flat('全投资累计净现金流', 'Cumulative project CF', ' / '), data: points(chart.cum_p), borderColor: COLORS.project, backgroundColor: COLORS.project, pointRadius: 2, tension: 0.15 },
        { label: flat('资本金累计净现金流', 'Cumulative equity CF', ' / '), data: points(chart.cum_e), borderColor: COLORS.equity, backgroundColor: COLORS.equity, pointRadius: 2, tension: 0.15 },
      ],
    },
    options: cumOptions,
    plugins: [constructionShade, paybackMarks],
  });

  const revOptions = baseOptions(unit);
  revOptions.plugins.constructionShade = { years: t, label: build };
  draw(canvases.revenue, {
    type: 'bar',
    data: {
      labels: yr,
      datasets: [
        { type: 'bar', label: flat('营业收入', 'Revenue', ' / '), data: chart.revenue, backgroundColor: 'rgba(47,158,107,0.55)', borderColor: COLORS.revenue, borderWidth: 1, order: 2 },
        { type: 'line', label: flat('经营成本', 'Operating cost', ' / '), data: chart.opex, borderColor: COLORS.opex, backgroundColor: COLORS.opex, pointRadius: 2, order: 1 },
      ],
    },
    options: revOptions,
    plugins: [constructionShade],
  });

  const cfOptions = baseOptions(unit);
  cfOptions.plugins.legend.display = false;
  cfOptions.plugins.constructionShade = { years: t, label: build };
  draw(canvases.cashflow, {
    type: 'bar',
    data: {
      labels: yr,
      datasets: [{
        label: flat('全投资净现金流', 'Project net cash flow', ' / '),
        data: chart.cf_project,
        backgroundColor: chart.cf_project.map((v) => (v !== null && v < 0 ? COLORS.neg : COLORS.pos)),
      }],
    },
    options: cfOptions,
    plugins: [constructionShade],
  });
}

// Tornado of one metric: each driver's −10 % and +10 % results around the base.
export function drawTornado(canvas, sens, metric, money) {
  const npvNames = metricNames('project_npv');
  const isRate = metric !== 'npv';
  // The table's order; drivers that move nothing have no bar.
  const rows = byImpact(sens.rows || [], metric).filter((r) => r.effect !== false).map((r) => {
    const [lo, base, hi] = r.cells.map((c) => c[metric]);
    const ok = [lo, base, hi].every((v) => typeof v === 'number' && Number.isFinite(v));
    return { label: flat(r.label, r.label_en, ' · '), lo, base, hi, ok };
  }).filter((r) => r.ok);
  const base = rows.length ? rows[0].base : 0;
  const scale = isRate ? 100 : 1;
  const fmt = (v) => (isRate ? fmtPct(v, 2) : fmtNum(v, 0));
  const options = baseOptions('');
  options.indexAxis = 'y';
  options.interaction = { mode: 'nearest', intersect: true };
  const all = rows.flatMap((r) => [r.lo, r.base, r.hi]).map((v) => v * scale);
  const lo = all.length ? Math.min(...all) : 0;
  const hi = all.length ? Math.max(...all) : 1;
  const pad = (hi - lo) * 0.08 || Math.abs(hi) * 0.05 || 1;
  options.scales = {
    x: {
      beginAtZero: false,
      suggestedMin: lo - pad,
      suggestedMax: hi + pad,
      grid: { color: COLORS.grid },
      title: { display: true, text: isRate ? problemTexts({ code: 'page.irr_axis' }).filter(Boolean).join(' / ') : oneLine(labelUnitPair(npvNames.label, npvNames.label_en, inMoney('money', money)), ' / ') },
      ticks: { callback: (v) => (isRate ? fmtNum(v, 1) + '%' : fmtNum(v, 0)) },
    },
    y: { grid: { display: false }, stacked: true },
  };
  options.plugins.tooltip = {
    callbacks: { label: (ctx) => `${ctx.dataset.label}: ${fmt(ctx.raw[1] / scale)} (${tr('基准', 'base')} ${fmt(base)})` },
  };
  options.plugins.baseLine = { value: base * scale };
  return draw(canvas, {
    type: 'bar',
    data: {
      labels: rows.map((r) => r.label),
      datasets: [
        { label: '−10%', data: rows.map((r) => [r.base * scale, r.lo * scale]), backgroundColor: COLORS.low, grouped: false, barPercentage: 0.7 },
        { label: '+10%', data: rows.map((r) => [r.base * scale, r.hi * scale]), backgroundColor: COLORS.high, grouped: false, barPercentage: 0.7 },
      ],
    },
    options,
    plugins: [{
      id: 'baseLine',
      afterDatasetsDraw(chart, args, opts) {
        const px = chart.scales.x.getPixelForValue(opts.value);
        const { top, bottom } = chart.chartArea;
        const ctx = chart.ctx;
        ctx.save();
        ctx.strokeStyle = '#16324f';
        ctx.lineWidth = 1.5;
        ctx.beginPath();
        ctx.moveTo(px, top);
        ctx.lineTo(px, bottom);
        ctx.stroke();
        ctx.restore();
      },
    }],
  });
}

export function drawTerm(canvas, rows) {
  const pct = (v) => (typeof v === 'number' && Number.isFinite(v) ? v * 100 : null);
  const num = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : null);
  const options = baseOptions(flat('收益率（%）', 'Rate (%)', ' / '));
  options.scales.x = { type: 'linear', grid: { color: COLORS.grid }, ticks: { stepSize: 1, precision: 0 }, title: { display: true, text: flat('借款期限（年）', 'Loan tenor (years)', ' / ') } };
  options.scales.y.ticks = { callback: (v) => fmtNum(v, 1) + '%' };
  options.plugins.legend.labels = { boxWidth: 24, usePointStyle: false };
  options.scales.y2 = { position: 'right', grid: { display: false }, title: { display: true, text: flat('最小 DSCR', 'Min DSCR', ' / ') } };
  const line = (label, key, color, conv, axis = 'y', dash = []) => ({
    label, data: rows.map((r) => ({ x: r.term, y: conv(r[key]) })), borderColor: color, backgroundColor: color,
    yAxisID: axis, borderDash: dash, pointRadius: 3, tension: 0.1, spanGaps: true,
  });
  return draw(canvas, {
    type: 'line',
    data: {
      datasets: [
        line(flat('全投资 IRR', 'Project IRR', ' / '), 'pirr', COLORS.project, pct),
        line(flat('全投资 MIRR', 'Project MIRR', ' / '), 'pmirr', COLORS.project, pct, 'y', [5, 4]),
        line(flat('资本金 IRR', 'Equity IRR', ' / '), 'eirr', COLORS.equity, pct),
        line(flat('资本金 MIRR', 'Equity MIRR', ' / '), 'emirr', COLORS.equity, pct, 'y', [5, 4]),
        line(flat('最小 DSCR', 'Min DSCR', ' / '), 'dscr', COLORS.dscr, num, 'y2', [2, 3]),
      ],
    },
    options,
  });
}

export function resizeAll() {
  for (const chart of charts.values()) chart.resize();
}

// A risk run's metric: its histogram and its exceedance curve (the value
// reached or exceeded in x % of the runs). `scale` turns a value into the
// axis unit (100 for rates shown in %).
export function drawRisk(histCanvas, exceedCanvas, stats, scale, axisTitle) {
  const edges = stats.histogram.edges;
  const counts = stats.histogram.counts;
  const mid = counts.map((_, i) => ((edges[i] + edges[i + 1]) / 2) * scale);
  // Two decimals for a narrow range, none for a wide one, more where the bins
  // would otherwise share a label.
  const digits = Math.abs(scale * (edges[edges.length - 1] - edges[0])) < 10 ? 2 : 0;
  const labels = distinctLabels(mid, digits);
  const hist = baseOptions(flat('次数', 'Runs', ' / '));
  hist.plugins.legend.display = false;
  hist.scales.x.title = { display: true, text: axisTitle };
  draw(histCanvas, {
    type: 'bar',
    data: { labels, datasets: [{ data: counts, backgroundColor: COLORS.project, barPercentage: 1, categoryPercentage: 1 }] },
    options: hist,
  });
  const curve = baseOptions(axisTitle);
  curve.plugins.legend.display = false;
  curve.scales.x = { type: 'linear', min: 0, max: 100, grid: { color: COLORS.grid }, title: { display: true, text: flat('超越概率（%）', 'Exceedance probability (%)', ' / ') } };
  draw(exceedCanvas, {
    type: 'line',
    data: { datasets: [{ data: stats.exceedance.map(([x, v]) => ({ x, y: v * scale })), borderColor: COLORS.equity, backgroundColor: COLORS.equity, pointRadius: 0, tension: 0 }] },
    options: curve,
  });
}

// The picture of a chart for a file or the clipboard: the chart on white with
// its title and unit above it, at the canvas's own resolution. Resolves with a
// PNG blob.
export function chartPicture(canvas, title, unit = '') {
  const ratio = canvas.width / Math.max(1, canvas.clientWidth || canvas.width);
  const pad = Math.round(14 * ratio);
  const titleSize = Math.round(16 * ratio);
  const unitSize = Math.round(12 * ratio);
  const head = pad + titleSize + (unit ? Math.round(6 * ratio) + unitSize : 0) + pad;
  const out = document.createElement('canvas');
  out.width = canvas.width + 2 * pad;
  out.height = canvas.height + head + pad;
  const ctx = out.getContext('2d');
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, out.width, out.height);
  const rtl = document.documentElement.dir === 'rtl';
  ctx.direction = rtl ? 'rtl' : 'ltr';
  ctx.textAlign = rtl ? 'right' : 'left';
  ctx.textBaseline = 'top';
  const x = rtl ? out.width - pad : pad;
  const font = getComputedStyle(document.body).fontFamily || 'sans-serif';
  ctx.fillStyle = '#16324f';
  ctx.font = `600 ${titleSize}px ${font}`;
  ctx.fillText(title, x, pad, out.width - 2 * pad);
  if (unit) {
    ctx.fillStyle = '#52667a';
    ctx.font = `${unitSize}px ${font}`;
    ctx.fillText(unit, x, pad + titleSize + Math.round(6 * ratio), out.width - 2 * pad);
  }
  ctx.drawImage(canvas, pad, head);
  return new Promise((resolve, reject) => out.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('toBlob'))), 'image/png'));
}

// The unit a chart's value axis names ('' when it names none).
export function chartUnit(canvas) {
  const chart = charts.get(canvas);
  const y = chart && chart.options && chart.options.scales && chart.options.scales.y;
  return (y && y.title && y.title.display && y.title.text) || '';
}

// Whether a chart is drawn on the canvas.
export function hasChart(canvas) {
  return charts.has(canvas);
}
