// How each figure is made: the one table of definitions, in words and symbols.
// A definition is found by a headline card's key or a statement column's
// Chinese name; the cards, the statements' item titles and the glossary all
// read this table. Texts are Chinese and English; other languages come from
// the packs like every other text.
import { esc } from './escape.js';
import { bi, pair, tr } from './lang.js';

export const DEFINITIONS = [
  { keys: ['project_irr'], zh: '全投资 IRR：使全部投资税后净现金流现值之和为零的折现率', en: 'Project IRR: the discount rate at which the after-tax project net cash flows have a present value of zero' },
  { keys: ['mirr_project'], zh: '全投资 MIRR：负现金流按折现率折现、正现金流按同一利率复利到期末后的收益率', en: 'Project MIRR: the return with negative project cash flows discounted and positive ones compounded at the discount rate' },
  { keys: ['mirr_equity'], zh: '资本金 MIRR：资本金现金流按折现率折现与复利后的收益率', en: 'Equity MIRR: the same return on the equity cash flows, discounted and compounded at the discount rate' },
  { keys: ['equity_irr'], zh: '资本金 IRR：使资本金净现金流现值之和为零的折现率', en: 'Equity IRR: the discount rate at which the equity net cash flows have a present value of zero' },
  { keys: ['project_npv'], zh: '全投资 NPV = Σ 全投资净现金流 ÷ (1 + 折现率)^年', en: 'Project NPV = Σ project net cash flow ÷ (1 + discount rate)^year' },
  { keys: ['equity_npv'], zh: '资本金 NPV = Σ 资本金净现金流 ÷ (1 + 折现率)^年', en: 'Equity NPV = Σ equity net cash flow ÷ (1 + discount rate)^year' },
  { keys: ['lcoe'], zh: 'LCOE = 全寿命期成本现值（投资、运维、税费，含地方提留）÷ 上网电量现值', en: 'LCOE = present value of lifetime costs (investment, O&M, taxes, local levy included) ÷ present value of energy sold' },
  { keys: ['project_payback'], zh: '投资回收期：累计全投资净现金流由负转正的年份，年内按比例插值', en: 'Payback: the year in which the cumulative project net cash flow turns positive, interpolated within the year' },
  { keys: ['min_dscr'], zh: 'DSCR = CFADS ÷（还本 + 付息），按贷款年份计算；显示最小值', en: 'DSCR = CFADS ÷ (principal + interest), over the loan years; minimum shown' },
  { keys: ['avg_dscr'], zh: 'DSCR = CFADS ÷（还本 + 付息），按贷款年份计算；显示平均值', en: 'DSCR = CFADS ÷ (principal + interest), over the loan years; average shown' },
  { keys: ['min_icr'], zh: 'ICR = EBIT ÷ 利息，按贷款年份计算；显示最小值', en: 'ICR = EBIT ÷ interest, over the loan years; minimum shown' },
  { keys: ['peak_debt_ratio'], zh: '资产负债率 =（长期借款余额 + 流动资金借款）÷ 资产总计；显示各年最大值', en: 'Debt ratio = (long-term loan balance + working-capital loan) ÷ total assets; the highest year shown' },
  { keys: ['total_investment'], zh: '项目总投资 = 固定资产投资 + 建设期利息 + 流动资金 + 无形及递延资产', en: 'Total investment = fixed-asset capex + interest during construction + working capital + intangible and deferred assets' },
  { keys: ['station_invest'], zh: '电站投资 = 电站 EPC 单价 × 直流装机容量 + 建设管理费', en: 'Station investment = station EPC price × DC capacity + management fee' },
  { keys: ['storage_invest'], zh: '储能投资 = 储能初始投资 + 全寿命期电池更换投资的现值', en: 'Storage investment = initial storage investment + present value of the lifetime battery replacements' },
  { keys: ['equity_total'], zh: '权益资金 = 项目总投资 − 长期借款 − 流动资金借款', en: 'Equity = total investment − long-term debt − working-capital loan' },
  { keys: ['unit_cost_w'], zh: '单位造价 = 项目总投资 ÷ 直流装机容量（元/Wp）', en: 'Unit cost = total investment ÷ DC capacity (per Wp)' },
  { keys: ['wacc_capm'], zh: 'WACC = E/V × Ke + D/V × Kd × (1 − 所得税率)；Ke = 无风险利率 + βL × 股权风险溢价 + 国家风险溢价', en: 'WACC = E/V × Ke + D/V × Kd × (1 − tax rate); Ke = risk-free rate + βL × equity risk premium + country risk premium' },
  { keys: ['avg_roe'], zh: '平均 ROE：各运营年 净利润 ÷（资本金 + 盈余公积 + 未分配利润）的平均值', en: 'Average ROE: the mean over the operating years of net profit ÷ (equity + reserves + retained earnings)' },
  { keys: ['CFADS'], zh: 'CFADS = EBITDA − 所得税 − 预扣税（可用于偿债的现金流）', en: 'CFADS = EBITDA − income tax − withholding tax (cash flow available for debt service)' },
  { keys: ['DSCR'], zh: 'DSCR = CFADS ÷（还本 + 付息）', en: 'DSCR = CFADS ÷ (principal + interest)' },
  { keys: ['ICR'], zh: 'ICR = EBIT ÷ 利息', en: 'ICR = EBIT ÷ interest' },
  { keys: ['EBIT'], zh: 'EBIT = 营业收入 − 经营成本 − 税金及附加 − 地方提留 − 折旧 − 摊销', en: 'EBIT = revenue − operating cost − sales taxes and surcharges − local levy − depreciation − amortization' },
  { keys: ['净利润'], zh: '净利润 = 税前利润 − 所得税', en: 'Net profit = pre-tax profit − income tax' },
  { keys: ['还本付息'], zh: '还本付息 = 当年还本 + 当年利息', en: 'Debt service = principal repaid + interest in the year' },
];

const byKey = new Map();
for (const d of DEFINITIONS) for (const key of d.keys) byKey.set(key, d);

// The definition of a card key or a column name, or null.
export function definitionOf(key) {
  return byKey.get(key) || null;
}

// The definition's text in the main language (and the secondary one after it).
export function definitionText(key) {
  const d = definitionOf(key);
  if (!d) return '';
  const [main, sub] = pair(d.zh, d.en);
  return sub ? `${main}\n${sub}` : main;
}

// The glossary's section of definitions: every entry of the table.
export function glossaryHtml() {
  const rows = DEFINITIONS.map((d) => `<tr><td class="def-text">${esc(tr(d.zh, d.en))}</td></tr>`).join('');
  return `<section class="struct definitions" data-type="definitions"><h3>${bi('指标的计算方法', 'How each figure is made')}</h3>
    <div class="scroll"><table class="grid glossary-table"><tbody>${rows}</tbody></table></div></section>`;
}

// One tooltip for every element that names a definition (data-def): shown on
// hover and on keyboard focus, hidden on leaving, on blur and with Escape.
export function bindTooltips(root = document) {
  let tip = document.getElementById('def-tip');
  if (!tip) {
    tip = document.createElement('div');
    tip.id = 'def-tip';
    tip.className = 'def-tip';
    tip.setAttribute('role', 'tooltip');
    tip.hidden = true;
    document.body.appendChild(tip);
  }
  const show = (target) => {
    const text = definitionText(target.dataset.def);
    if (!text) return;
    tip.textContent = text;
    tip.hidden = false;
    target.setAttribute('aria-describedby', 'def-tip');
    const box = target.getBoundingClientRect();
    const width = tip.offsetWidth;
    const left = Math.max(8, Math.min(box.left, window.innerWidth - width - 8));
    const below = box.bottom + 6 + tip.offsetHeight < window.innerHeight;
    tip.style.left = `${left}px`;
    tip.style.top = `${below ? box.bottom + 6 : Math.max(8, box.top - tip.offsetHeight - 6)}px`;
  };
  const hide = () => { tip.hidden = true; };
  const find = (event) => event.target.closest && event.target.closest('[data-def]');
  root.addEventListener('mouseover', (event) => { const t = find(event); if (t) show(t); });
  root.addEventListener('mouseout', (event) => { const t = find(event); if (t && !t.contains(event.relatedTarget)) hide(); });
  root.addEventListener('focusin', (event) => { const t = find(event); if (t) show(t); });
  root.addEventListener('focusout', (event) => { if (find(event)) hide(); });
  document.addEventListener('keydown', (event) => { if (event.key === 'Escape') hide(); });
}
