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
  { keys: ['unit_cost_w'], zh: '单位造价 = 项目总投资 ÷ 直流装机容量（每 Wp）', en: 'Unit cost = total investment ÷ DC capacity (per Wp)' },
  { keys: ['wacc_capm'], zh: 'WACC = E/V × Ke + D/V × Kd × (1 − 所得税率)；Ke = 无风险利率 + βL × 股权风险溢价 + 国家风险溢价', en: 'WACC = E/V × Ke + D/V × Kd × (1 − tax rate); Ke = risk-free rate + βL × equity risk premium + country risk premium' },
  { keys: ['avg_roe'], zh: '平均 ROE：各运营年 净利润 ÷（资本金 + 盈余公积 + 未分配利润）的平均值', en: 'Average ROE: the mean over the operating years of net profit ÷ (equity + reserves + retained earnings)' },
  { keys: ['CFADS'], zh: 'CFADS = EBITDA − 所得税 − 预扣税（可用于偿债的现金流）', en: 'CFADS = EBITDA − income tax − withholding tax (cash flow available for debt service)' },
  { keys: ['EBIT'], zh: 'EBIT = 营业收入 − 经营成本 − 税金及附加 − 地方提留 − 折旧 − 摊销', en: 'EBIT = revenue − operating cost − sales taxes and surcharges − local levy − depreciation − amortization' },
  { keys: ['净利润'], zh: '净利润 = 税前利润 − 所得税', en: 'Net profit = pre-tax profit − income tax' },
  { keys: ['营业收入', '收入合计（不含税）'], zh: '营业收入 = 保障收入 + 超发收入 + 市场化收入 + 储能上网收入 + 储能租赁收入', en: 'Revenue = guaranteed revenue + excess revenue + market revenue + storage feed-in revenue + storage lease revenue' },
  { keys: ['销售税及附加'], zh: '销售税及附加 = 营业收入 × 销售税率 + 附加税；销售税仅在电价含税时、销售税免税年限之后；现金流量表中为流出', en: 'Sales tax & surcharge = revenue × sales tax rate + surcharge; sales tax only with a tax-inclusive tariff, after the sales-tax exempt years; an outflow in the cash-flow tables' },
  { keys: ['地方提留'], zh: '地方提留 = 营业收入 × 其他特别费用比例；或每年按其他特别费用金额；现金流量表中为流出', en: 'Local levy = revenue × special levy rate; or the special levy amount each year; an outflow in the cash-flow tables' },
  { keys: ['经营成本（不含税）'], zh: '经营成本（不含税） = 经营成本合计（含税） − 进项税额(运营)；现金流量表中为流出', en: 'Operating cost (ex-VAT) = total operating cost (VAT incl.) − input VAT (opex); an outflow in the cash-flow tables' },
  { keys: ['折旧', '年折旧额'], zh: '折旧 = 折旧基数 × 年折旧率；折旧年限内的运营年', en: 'Depreciation = depreciation base × annual depreciation rate; in the operating years within the depreciation life' },
  { keys: ['摊销', '年摊销额'], zh: '摊销 = 摊销基数 × 年摊销率；摊销年限内的运营年', en: 'Amortization = amortization base × annual amortization rate; in the operating years within the amortization life' },
  { keys: ['利息'], zh: '利息 = 期初借款 × 债务利率 + 流贷余额[t−1] × 流贷利率；[t−1] 为上年；建设期利息资本化，不在此列', en: 'Interest = opening debt × debt rate + WC loan balance[t−1] × WC loan rate; [t−1] is the previous year; interest during construction is capitalized, not included' },
  { keys: ['成本费用合计'], zh: '成本费用合计 = 经营成本（不含税） + 折旧 + 摊销 + 利息', en: 'Total cost = operating cost (ex-VAT) + depreciation + amortization + interest' },
  { keys: ['税前利润'], zh: '税前利润 = EBIT − 利息', en: 'Pre-tax profit = EBIT − interest' },
  { keys: ['所得税'], zh: '所得税 = (税前利润 − 弥补亏损) × 所得税率；亏损无限期结转；优惠年限内按免税方式减免', en: 'Income tax = (pre-tax profit − loss carried forward) × income tax rate; losses are carried forward without limit; reduced in the tax-holiday years' },
  { keys: ['预扣税'], zh: '预扣税 = max(净利润 − 提取盈余公积, 0) × 预扣税率；现金流量表中为流出', en: 'Withholding tax = max(net profit − reserve set aside, 0) × withholding tax rate; an outflow in the cash-flow tables' },
  { keys: ['可分配利润'], zh: '可分配利润 = 净利润 − 提取盈余公积 − 预扣税；提取盈余公积 = max(净利润, 0) × 盈余公积比例', en: 'Distributable profit = net profit − reserve set aside − withholding tax; reserve set aside = max(net profit, 0) × reserve rate' },
  { keys: ['建设投资（含建设期利息）'], zh: '建设投资（含建设期利息） = −(固定资产投资 + 建设期利息) ÷ 建设期；建设期各年', en: 'Construction investment (incl. IDC) = −(fixed-asset investment + interest during construction) ÷ construction period; in each construction year' },
  { keys: ['无形及递延资产'], zh: '无形及递延资产 = −摊销基数 ÷ 建设期；建设期各年', en: 'Intangibles & deferred assets = −amortization base ÷ construction period; in each construction year' },
  { keys: ['流动资金'], zh: '流动资金 = 直流装机（DC） × 流动资金（每 kW）；全部投资现金流中于建设期最后一年流出；资产负债表中自建设期最后一年持有至最后一年之前', en: 'Working capital = DC capacity × working capital per kW; in the project cash flow an outflow in the last construction year; on the balance sheet held from the last construction year until the year before the last' },
  { keys: ['增值税净额'], zh: '增值税净额 = 销项税额 − 应交增值税 − 进项税额(运营)', en: 'Net VAT = output VAT − VAT payable − input VAT (opex)' },
  { keys: ['电芯更换投资'], zh: '电芯更换投资 = −电芯更换单价 × 交流装机（AC） × 储能配置比例 × 储能配置时长；第 j 次更换在运营年 round(j × 电芯可用小时 ÷ (年充放天数 × 储能配置时长))', en: 'Cell replacement = −cell replacement price × AC capacity × storage ratio × storage duration; replacement j falls in operating year round(j × usable cell hours ÷ (cycling days × storage duration))' },
  { keys: ['调整所得税'], zh: '调整所得税 = −max(EBIT, 0) × 所得税率；优惠年限内按免税方式减免', en: 'Adjusted income tax = −max(EBIT, 0) × income tax rate; reduced in the tax-holiday years' },
  { keys: ['回收固定资产余值'], zh: '回收固定资产余值 = 期末净值；折旧表最后一年的值；于最后一年流入', en: "Salvage value = closing NBV; the depreciation table's value in the last year; an inflow in the last year" },
  { keys: ['回收流动资金'], zh: '回收流动资金 = 流动资金；于最后一年流入', en: 'WC recovery = working capital; an inflow in the last year' },
  { keys: ['净现金流量'], zh: '净现金流量 = Σ 本表各项；流入为正、流出为负；全部投资现金流：融资前，所得税按 EBIT 计；资本金现金流：还本付息与预扣税之后', en: 'Net cash flow = Σ the items of the table; inflows positive, outflows negative; project cash flow: before financing, with tax on EBIT; equity cash flow: after debt service and withholding tax' },
  { keys: ['累计净现金流量'], zh: '累计净现金流量 = Σ 净现金流量；至当年累计', en: 'Cumulative NCF = Σ net cash flow; summed up to the year' },
  { keys: ['资本金投入'], zh: '资本金投入 = 权益资金 ÷ 建设期；建设期各年；权益资金 = 项目总投资 − 长期借款 − 流动资金借款；资本金现金流中为流出', en: 'Equity injection = equity ÷ construction period; in each construction year; equity = total investment − long-term loan − WC loan; an outflow in the equity cash flow' },
  { keys: ['还本'], zh: '还本 = 按还本方式逐年偿还的长期借款；等额本金、等额本息或按雕塑目标 DSCR；借款期限内；现金流量表中为流出', en: 'Principal = the long-term loan repaid each year by the repayment method; equal principal, annuity, or sculpted to the target DSCR; within the loan tenor; an outflow in the cash-flow tables' },
  { keys: ['流动资金还款'], zh: '流动资金还款 = −流动资金借款；于最后一年', en: 'WC repayment = −WC loan; in the last year' },
  { keys: ['DSRA 净变动'], zh: 'DSRA 净变动 = DSRA 释放 − DSRA 注资', en: 'DSRA change = DSRA release − DSRA funding' },
  { keys: ['期初借款'], zh: '期初借款 = 期末借款[t−1] + 提款；[t−1] 为上年', en: 'Opening debt = closing debt[t−1] + drawdown; [t−1] is the previous year' },
  { keys: ['提款', '长期借款'], zh: '提款 = 长期借款总额 ÷ 建设期；建设期各年；长期借款总额 = 债务基数 × 债务占比；雕塑还款时由 CFADS ÷ 雕塑目标 DSCR 确定，以此为上限', en: 'Drawdown = long-term loan amount ÷ construction period; in each construction year; long-term loan amount = debt base × debt ratio; when sculpted, set by CFADS ÷ target DSCR, capped at that amount' },
  { keys: ['期末借款', '长期借款余额'], zh: '期末借款 = 期初借款 − 还本', en: 'Closing debt = opening debt − principal' },
  { keys: ['还本付息'], zh: '还本付息 = 还本 + 长期借款利息；不含流贷利息', en: 'Debt service = principal + long-term loan interest; WC loan interest excluded' },
  { keys: ['DSCR'], zh: 'DSCR = CFADS ÷ 还本付息；无还本付息的年份空白', en: 'DSCR = CFADS ÷ debt service; blank in years without debt service' },
  { keys: ['ICR'], zh: 'ICR = EBIT ÷ 利息；利息含流贷利息；无利息的年份空白', en: 'ICR = EBIT ÷ interest; interest includes the WC loan interest; blank in years without interest' },
  { keys: ['DSRA 余额', 'DSRA'], zh: 'DSRA 余额 = DSRA 余额[t−1] + DSRA 注资 − DSRA 释放；目标余额 = DSRA 月数 ÷ 12 × 下一年还本付息；最后一年为 0', en: "DSRA balance = DSRA balance[t−1] + DSRA funding − DSRA release; target = DSRA months ÷ 12 × next year's debt service; 0 in the last year" },
  { keys: ['电站等效小时'], zh: '电站等效小时 = (保障小时 + 市场化交易小时数 + 超发小时数) × (1 − 线损率)；保障小时 = 首年发电小时数 − 储能、市场化与超发小时；第 2 年起按首年折减与组件年衰减下降', en: 'Plant equivalent hours = (guaranteed hours + market trade hours + excess hours) × (1 − line loss); guaranteed hours = first-year hours − storage, market and excess hours; falling from year 2 by the first-year haircut and the annual degradation' },
  { keys: ['储能等效小时'], zh: '储能等效小时 = 储能配置比例 × 年充放天数 × 储能配置时长 × (1 − 线损率)；储能上网收入开启时', en: 'Storage equivalent hours = storage ratio × cycling days × storage duration × (1 − line loss); when storage feed-in revenue is on' },
  { keys: ['电站上网电量(万kWh)'], zh: '电站上网电量(万kWh) = 保障电量 + 超发电量 + 市场化电量；= 电站等效小时 × 直流装机（DC）', en: 'Plant energy sold = guaranteed energy + excess energy + market energy; = plant equivalent hours × DC capacity' },
  { keys: ['保障电量'], zh: '保障电量 = 保障小时 × (1 − 线损率) × 直流装机（DC）', en: 'Guaranteed energy = guaranteed hours × (1 − line loss) × DC capacity' },
  { keys: ['超发电量'], zh: '超发电量 = 超发小时数 × (1 − 线损率) × 直流装机（DC）', en: 'Excess energy = excess hours × (1 − line loss) × DC capacity' },
  { keys: ['市场化电量'], zh: '市场化电量 = 市场化交易小时数 × (1 − 线损率) × 直流装机（DC）', en: 'Market energy = market trade hours × (1 − line loss) × DC capacity' },
  { keys: ['储能电量'], zh: '储能电量 = 储能等效小时 × 交流装机（AC）', en: 'Storage energy = storage equivalent hours × AC capacity' },
  { keys: ['保障收入'], zh: '保障收入 = 保障电量 × 保障电价；保障电价 = (基准电价（PPA） − 过网费 − 辅助服务费) × (1 − 保障电价折让) + 差价补贴单价；差价补贴年限后不折让、无补贴；电价含税时各电价 ÷ (1 + 增值税率 + 销售税率)', en: 'Guaranteed revenue = guaranteed energy × guaranteed price; guaranteed price = (PPA tariff − grid fee − ancillary fee) × (1 − guarantee discount) + subsidy price; after the subsidy years without discount or subsidy; with a tax-inclusive tariff each price ÷ (1 + VAT rate + sales tax rate)' },
  { keys: ['　其中：补贴收入'], zh: '其中：补贴收入 = 保障电量 × 差价补贴单价；差价补贴年限内', en: 'of which subsidy revenue = guaranteed energy × subsidy price; within the subsidy years' },
  { keys: ['超发收入'], zh: '超发收入 = 超发电量 × 超发电价', en: 'Excess revenue = excess energy × excess-generation price' },
  { keys: ['市场化收入'], zh: '市场化收入 = 市场化电量 × 市场化交易电价', en: 'Market revenue = market energy × market trade price' },
  { keys: ['储能上网收入'], zh: '储能上网收入 = 储能电量 × 储能上网电价；差价补贴年限后按基准电价（PPA），未设储能上网电价时按保障电价', en: 'Storage feed-in revenue = storage energy × storage feed-in price; after the subsidy years the PPA tariff; without a storage feed-in price the guaranteed price' },
  { keys: ['储能租赁收入'], zh: '储能租赁收入 = 交流装机（AC） × 储能配置比例 × 储能配置时长 × 租赁价格', en: 'Storage lease revenue = AC capacity × storage ratio × storage duration × lease price' },
  { keys: ['储能收入合计'], zh: '储能收入合计 = 储能上网收入 + 储能租赁收入', en: 'Storage revenue total = storage feed-in revenue + storage lease revenue' },
  { keys: ['销项税额'], zh: '销项税额 = 营业收入 × 增值税率；电价含税时；增值税免税年限内按免税方式减免', en: 'Output VAT = revenue × VAT rate; with a tax-inclusive tariff; relieved in the VAT-exempt years' },
  { keys: ['收入合计（含税）'], zh: '收入合计（含税） = 收入合计（不含税） + 销项税额 + 销售税', en: 'Total revenue (VAT incl.) = total revenue (ex-VAT) + output VAT + sales tax' },
  { keys: ['期初留抵'], zh: '期初留抵 = 期末留抵[t−1]；首年为建设投资所含进项税', en: 'Opening VAT credit = closing VAT credit[t−1]; in the first year the input VAT contained in the construction investment' },
  { keys: ['进项税额(运营)'], zh: '进项税额(运营) = 经营成本合计（含税） × 增值税率 ÷ (1 + 增值税率)；电价含税时', en: 'Input VAT (opex) = total operating cost (VAT incl.) × VAT rate ÷ (1 + VAT rate); with a tax-inclusive tariff' },
  { keys: ['抵扣留抵'], zh: '抵扣留抵 = min(期初留抵, 销项税额 − 进项税额(运营))；差额为正时', en: 'VAT credit used = min(opening VAT credit, output VAT − input VAT (opex)); when the difference is positive' },
  { keys: ['应交增值税'], zh: '应交增值税 = max(销项税额 − 进项税额(运营) − 抵扣留抵, 0)', en: 'VAT payable = max(output VAT − input VAT (opex) − VAT credit used, 0)' },
  { keys: ['附加税'], zh: '附加税 = 应交增值税 × (城建税率 + 教育附加率)', en: 'Surcharge = VAT payable × (city construction tax rate + education surcharge rate)' },
  { keys: ['期末留抵'], zh: '期末留抵 = 期初留抵 − 抵扣留抵 + max(进项税额(运营) − 销项税额, 0)', en: 'Closing VAT credit = opening VAT credit − VAT credit used + max(input VAT (opex) − output VAT, 0)' },
  { keys: ['货币资金', '期末现金'], zh: '期末现金 = 期末现金[t−1] + 现金净变动；资产负债表的货币资金', en: 'Closing cash = closing cash[t−1] + net cash change; the cash on the balance sheet' },
  { keys: ['在建工程'], zh: '在建工程 = (不含进项税的固定资产投资 + 建设期利息 + 摊销基数) × 已建年数 ÷ 建设期；仅建设期', en: 'Construction in progress = (fixed-asset investment ex-VAT + interest during construction + amortization base) × years built ÷ construction period; construction years only' },
  { keys: ['固定资产净值'], zh: '固定资产净值 = 期末净值；折旧表的值，运营期；最后一年为 0', en: "Net fixed assets = closing NBV; the depreciation table's value, in the operating years; 0 in the last year" },
  { keys: ['无形递延净值'], zh: '无形递延净值 = 摊销基数 − 累计摊销；最后一年为 0', en: 'Net intangibles = amortization base − accumulated amortization; 0 in the last year' },
  { keys: ['可抵扣增值税形成资产'], zh: '建设期：可抵扣增值税形成资产 = 建设投资所含进项税 × 已建年数 ÷ 建设期；运营期：可抵扣增值税形成资产 = 期末留抵', en: 'in construction: deductible VAT asset = input VAT contained in the construction investment × years built ÷ construction period; in operation: deductible VAT asset = closing VAT credit' },
  { keys: ['资产总计'], zh: '资产总计 = 货币资金 + 在建工程 + 固定资产净值 + 无形递延净值 + 流动资金 + DSRA + 可抵扣增值税形成资产', en: 'Total assets = cash + construction in progress + net fixed assets + net intangibles + working capital + DSRA + deductible VAT asset' },
  { keys: ['借款余额'], zh: '建设期：借款余额 = 长期借款 × 已建年数 ÷ 建设期；运营期：借款余额 = 期末借款', en: 'in construction: debt balance = long-term loan × years built ÷ construction period; in operation: debt balance = closing debt' },
  { keys: ['流贷余额'], zh: '流贷余额 = 流动资金 × 流贷占比；自建设期最后一年至最后一年之前', en: 'WC loan balance = working capital × WC loan ratio; from the last construction year until the year before the last' },
  { keys: ['实收资本', '权益余额'], zh: '建设期：实收资本 = 权益资金 × 已建年数 ÷ 建设期；运营期：实收资本 = 权益资金', en: 'in construction: paid-in capital = equity × years built ÷ construction period; in operation: paid-in capital = equity' },
  { keys: ['盈余公积'], zh: '盈余公积 = Σ 提取盈余公积；至当年累计；提取盈余公积 = max(净利润, 0) × 盈余公积比例', en: 'Surplus reserve = Σ reserve set aside; summed up to the year; reserve set aside = max(net profit, 0) × reserve rate' },
  { keys: ['未分配利润'], zh: '未分配利润 = 未分配利润[t−1] + 可分配利润', en: 'Retained earnings = retained earnings[t−1] + distributable profit' },
  { keys: ['负债及权益'], zh: '负债及权益 = 借款余额 + 流贷余额 + 实收资本 + 盈余公积 + 未分配利润', en: 'Liabilities & equity = debt balance + WC loan balance + paid-in capital + surplus reserve + retained earnings' },
  { keys: ['平衡差异'], zh: '平衡差异 = 资产总计 − 负债及权益；应为 0', en: 'Balance check = total assets − liabilities & equity; should be 0' },
  { keys: ['工资福利'], zh: '工资福利 = round(自有人员配置 × 直流装机（DC） ÷ 50) × 人均年薪 × (1 + 福利比例)', en: 'Payroll & benefits = round(staff per 50 MW × DC capacity ÷ 50) × average salary × (1 + benefits ratio)' },
  { keys: ['维修费'], zh: '维修费 = 期末净值 × 维修费率；费率分质保内、质保外或按五年分档；按单价计时 = 维修费单价 × 直流装机（DC） × (1 + 成本年涨幅)^运营年', en: 'Maintenance = closing NBV × maintenance rate; rates in and out of warranty, or by five-year bands; with unit rates = maintenance price × DC capacity × (1 + annual cost escalation)^operating year' },
  { keys: ['材料费'], zh: '材料费 = 材料费单价 × 直流装机（DC） × (1 + 成本年涨幅)^(运营年 − 1)；单价分质保内、质保外', en: 'Materials = materials price × DC capacity × (1 + annual cost escalation)^(operating year − 1); prices in and out of warranty' },
  { keys: ['其他费用'], zh: '其他费用 = 其他费用单价 × 直流装机（DC） × (1 + 成本年涨幅)^运营年', en: 'Other costs = other cost rate × DC capacity × (1 + annual cost escalation)^operating year' },
  { keys: ['保险费'], zh: '保险费 = 折旧基数 × 保险费率；按运营年分五档，或保险固定费率', en: 'Insurance = depreciation base × insurance rate; five bands by operating year, or the fixed insurance rate' },
  { keys: ['土地相关'], zh: '土地相关 = 项目占地 × 土地租金标准 × 汇率 + 土地补偿 + 土地使用税', en: 'Land-related = land area × land rent × exchange rate + land compensation + land use tax' },
  { keys: ['房产税'], zh: '房产税 = 折旧基数 × 房产税率', en: 'Property tax = depreciation base × property tax rate' },
  { keys: ['储能运维'], zh: '储能运维 = 储能其他运维费；运营期各年', en: 'Storage O&M = storage O&M cost; in each operating year' },
  { keys: ['海域使用金'], zh: '海域使用金 = 海域使用金；海上电站，运营期各年', en: 'Sea area use fee = sea area use fee; offshore plants, in each operating year' },
  { keys: ['经营成本合计（含税）'], zh: '经营成本合计（含税） = Σ 本表各项费用 + 储能人员、储能材料维修与其他费 + 退役拆除费；退役拆除费计入最后一个运营年；投资额比例法：经营成本合计（含税） = 项目总投资 × 投资额比例法费率', en: 'Total operating cost (VAT incl.) = Σ the cost items of the table + storage staff, storage materials, repairs and other fees + decommissioning; decommissioning falls in the last operating year; investment-share method: total operating cost = total investment × investment-share rate' },
  { keys: ['减：可抵扣进项税'], zh: '减：可抵扣进项税 = −进项税额(运营)', en: 'Less: creditable input VAT = −input VAT (opex)' },
  { keys: ['折旧基数'], zh: '折旧基数 = 不含进项税的固定资产投资 + 建设期利息', en: 'Depreciation base = fixed-asset investment ex-VAT + interest during construction' },
  { keys: ['年折旧率'], zh: '年折旧率 = (1 − 残值率) ÷ 折旧年限', en: 'Annual depreciation rate = (1 − salvage rate) ÷ depreciation life' },
  { keys: ['累计折旧'], zh: '累计折旧 = Σ 年折旧额；至当年累计', en: 'Accumulated depreciation = Σ annual depreciation; summed up to the year' },
  { keys: ['期末净值'], zh: '折旧表：期末净值 = 期末净值[t−1] − 年折旧额，首年为折旧基数；摊销表：期末净值 = 摊销基数 − 累计摊销；最后一年为 0', en: 'depreciation table: closing NBV = closing NBV[t−1] − annual depreciation, the depreciation base in the first year; amortization table: closing NBV = amortization base − accumulated amortization; 0 in the last year' },
  { keys: ['摊销基数'], zh: '摊销基数 = 无形及递延资产原值', en: 'Amortization base = cost of the intangible and deferred assets' },
  { keys: ['年摊销率'], zh: '年摊销率 = 1 ÷ 摊销年限', en: 'Annual amortization rate = 1 ÷ amortization life' },
  { keys: ['累计摊销'], zh: '累计摊销 = Σ 年摊销额；至当年累计', en: 'Accumulated amortization = Σ annual amortization; summed up to the year' },
  { keys: ['流动资金借款'], zh: '流动资金借款 = 流动资金 × 流贷占比；于建设期最后一年', en: 'WC loan = working capital × WC loan ratio; in the last construction year' },
  { keys: ['建设期利息(资本化)'], zh: '建设期利息(资本化) = 建设期利息 ÷ 建设期；建设期各年；建设期利息 = 固定资产投资 × 债务占比 × 债务利率 × 建设期 ÷ 2', en: 'IDC (capitalized) = interest during construction ÷ construction period; in each construction year; interest during construction = fixed-asset investment × debt ratio × debt rate × construction period ÷ 2' },
  { keys: ['资金来源合计'], zh: '资金来源合计 = 资本金投入 + 长期借款 + 流动资金借款 + 建设期利息(资本化)', en: 'Total funding = equity injection + long-term loan + WC loan + IDC (capitalized)' },
  { keys: ['经营活动'], zh: '经营活动 = 净利润 + 折旧 + 摊销 − 预扣税 + 增值税净额；最后一年另加回收流动资金', en: 'Operating activities = net profit + depreciation + amortization − withholding tax + net VAT; plus the WC recovery in the last year' },
  { keys: ['投资活动'], zh: '建设期：投资活动 = −(固定资产投资 + 摊销基数) ÷ 建设期；运营期：投资活动 = DSRA 释放 − DSRA 注资；建设期最后一年减流动资金，最后一年加回收固定资产余值', en: 'in construction: investing activities = −(fixed-asset investment + amortization base) ÷ construction period; in operation: investing activities = DSRA release − DSRA funding; less working capital in the last construction year, plus the salvage value in the last year' },
  { keys: ['筹资活动'], zh: '建设期：筹资活动 = (长期借款 + 权益资金 − 建设期利息) ÷ 建设期；运营期：筹资活动 = −还本；流动资金借款于建设期最后一年流入、最后一年流出', en: 'in construction: financing activities = (long-term loan + equity − interest during construction) ÷ construction period; in operation: financing activities = −principal; the WC loan flows in in the last construction year and out in the last year' },
  { keys: ['现金净变动'], zh: '现金净变动 = 经营活动 + 投资活动 + 筹资活动', en: 'Net cash change = operating activities + investing activities + financing activities' },
  { keys: ['勾稽差异'], zh: '勾稽差异 = 期末现金 − (负债及权益 − 货币资金以外的资产)；应为 0', en: 'Reconciliation check = closing cash − (liabilities & equity − assets other than cash); should be 0' },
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
