// The printable report: a cover with the project's name, the date and the key
// metrics, the inputs by group, the headline charts, the cash-flow and debt
// tables and the driver sensitivity, laid out for print by the print style
// sheet (one section per page). The browser's print (or the window's) makes
// the paper or the PDF; on screen the report stays hidden.
import { esc } from './escape.js';
import { bi, tr } from './lang.js';
import { unitText } from './units.js';
import { inputUnit } from './schema_fields.js';
import * as tables from './tables.js';
import { choiceText } from './schema_fields.js';
import * as compare from './compare.js';

// The annual tables the report prints (their keys in the schema's table
// list), each on a page of its own.
export const REPORT_TABLES = ['project_cash_flow', 'equity_cash_flow', 'debt_service'];

function page(cls, inner) {
  return `<section class="r-page ${cls}">${inner}</section>`;
}

function coverHtml({ appName, projectName, date, cards }) {
  const metrics = cards.map((c) => `<div class="r-metric"><div class="r-m-label">${esc(tr(c.label, c.label_en))}</div>
    <div class="r-m-value"><bdi>${esc(c.text)}</bdi> <span class="r-m-unit">${esc(unitText(c.u))}</span></div></div>`).join('');
  return page('r-cover', `
    <div class="r-app">${esc(appName)}</div>
    <h1 class="r-project"><bdi>${esc(projectName)}</bdi></h1>
    <div class="r-subtitle">${esc(tr('项目财务分析报告', 'Project financial analysis report'))}</div>
    <div class="r-date">${esc(tr('日期', 'Date'))}: <bdi>${esc(date)}</bdi></div>
    <h2>${bi('核心指标', 'Key Metrics')}</h2>
    <div class="r-metrics">${metrics}</div>`);
}

function inputsHtml(schema, values) {
  const groups = schema.groups.map((g) => {
    const rows = g.fields.map((f) => {
      const raw = values[f.key] ?? '';
      const value = f.kind === 'choice' ? choiceText(f.key, raw) : String(raw);
      const unit = f.kind === 'choice' ? '' : unitText(inputUnit(f));
      return `<tr><th>${esc(tr(f.label, f.label_en))}</th><td><bdi>${esc(value)}</bdi></td><td class="unit">${esc(unit)}</td></tr>`;
    }).join('');
    return `<div class="r-group"><h3>${bi(g.title, g.title_en)}</h3><table class="r-kv"><tbody>${rows}</tbody></table></div>`;
  }).join('');
  return page('r-inputs', `<h2>${bi('输入参数', 'Inputs')}</h2><div class="r-groups">${groups}</div>`);
}

function chartsHtml(pictures) {
  const items = pictures.filter((p) => p.src).map((p) => `<figure class="r-chart"><figcaption>${esc(p.title)}</figcaption><img alt="${esc(p.title)}" src="${esc(p.src)}"></figure>`).join('');
  return items ? page('r-charts', `<h2>${bi('主要图表', 'Headline charts')}</h2><div class="r-chart-grid">${items}</div>`) : '';
}

function tableHtml(entry, table, ccy, startYear) {
  const holder = document.createElement('div');
  tables.renderAnnual(holder, entry, table, ccy, { startYear });
  return page('r-table', holder.innerHTML);
}

function sensitivityHtml(data, money, unitOf, tornado) {
  if (!data) return '';
  const holder = document.createElement('div');
  compare.renderSensitivity(holder, data, money, 'irr', unitOf);
  const picture = tornado ? `<img class="r-tornado" alt="" src="${esc(tornado)}">` : '';
  return page('r-sensitivity', `<h2>${bi('驱动因素敏感性（±10%）', 'Driver sensitivity (±10%)')}</h2>${picture}${holder.innerHTML}`);
}

// Fills `container` with the report of `result`. `input`: {appName, schema,
// values, result, startYear, pictures: [{title, src}], sensitivity, money,
// unitOf, tornado, tableEntry: key -> the schema's entry of the table}.
export function build(container, input) {
  const { result, schema, values } = input;
  const date = new Intl.DateTimeFormat(document.documentElement.lang || 'en', { dateStyle: 'long' }).format(new Date());
  const parts = [
    coverHtml({ appName: input.appName, projectName: values.project_name || tr('未命名', 'Untitled'), date, cards: result.cards }),
    inputsHtml(schema, values),
    chartsHtml(input.pictures || []),
    ...REPORT_TABLES.map((key) => input.tableEntry(key)).filter((t) => t && result.tables[t.name])
      .map((t) => tableHtml(t, result.tables[t.name], result.ccy, input.startYear)),
    sensitivityHtml(input.sensitivity, input.money, input.unitOf, input.tornado),
  ];
  container.innerHTML = parts.join('');
}
