/*
 * Keeps the glossary as a constant table of terms in Chinese and English and turns it into a JSON
 * table on request. The table is exposed directly through GLOSSARY, while build_glossary walks the
 * same entries in order and makes one row of each. Only the LCOE row depends on the caller's
 * Money, because its note names a unit; the other rows come out the same on every call.
 */
#include "schema/glossary.h"

#include <string>

#include "schema/messages.h"
#include "schema/table_names.h"

namespace trevna::schema {
namespace {

// build_glossary finds the LCOE row by comparing with this text, so it must stay spelled exactly
// like the term in kTerms. If they differed, the row would take the ordinary note branch and lose
// its unit.
constexpr std::string_view kLcoeTerm = "LCOE";

// clang-format off
constexpr GlossaryTerm kTerms[] = {
    {"IRR", "Internal Rate of Return", "内部收益率", "使项目净现值为零的折现率；全投资 IRR 不考虑融资结构",
     "Discount rate at which the project NPV is zero; project IRR ignores the financing structure"},
    {"Equity IRR", "Return on equity cash flows", "资本金 IRR", "按股东实际现金流出/流入计算的收益率",
     "Return on the shareholders' actual cash outflows/inflows"},
    {"NPV", "Net Present Value", "净现值", "按 WACC 折现的现金流现值之和；>0 表示超过基准回报",
     "Sum of cash flows discounted at WACC; >0 means returns above the benchmark"},
    {"WACC", "Weighted Average Cost of Capital", "加权平均资本成本", "股债加权折现率，本项目按 CAPM 合成",
     "Discount rate weighting equity and debt, built up with CAPM in this project"},
    {"DSCR", "Debt Service Coverage Ratio", "偿债备付率", "可用于还本付息的现金 ÷ 当期还本付息额",
     "Cash available for debt service ÷ debt service of the period"},
    {"ICR", "Interest Coverage Ratio", "利息保障倍数", "EBIT ÷ 利息支出",
     "EBIT ÷ interest expense"},
    {"LCOE", "Levelized Cost of Energy", "平准化度电成本", "", ""},  // its note names the LCOE's unit: lcoe.glossary_note
    {"EBITDA", "Earnings before interest, tax, depreciation & amortisation", "息税折旧摊销前利润", "经营性现金的近似口径",
     "Approximation of operating cash flow"},
    {"EBIT", "Earnings before interest and tax", "息税前利润", "EBITDA − 折旧 − 摊销",
     "EBITDA − depreciation − amortization"},
    {"FCFF", "Free Cash Flow to Firm", "企业自由现金流", "全投资口径现金流（不扣融资）",
     "Project cash flow (before financing)"},
    {"FCFE", "Free Cash Flow to Equity", "股权自由现金流", "扣除还本付息后的股东现金流",
     "Shareholder cash flow after debt service"},
    {"CFADS", "Cash Flow Available for Debt Service", "可用于偿债的现金流", "DSCR 的分子",
     "Numerator of DSCR"},
    {"PPA", "Power Purchase Agreement", "购电协议", "约定电价与电量的长期售电合同",
     "Long-term power sales contract fixing price and volume"},
    {"EPC", "Engineering, Procurement and Construction", "设计采购施工总承包", "本模型中电站与储能各自一个 EPC 总价",
     "One EPC price each for the station and the storage in this model"},
    {"COD", "Commercial Operation Date", "商业运行日", "本项目以投产年表示",
     "Given as the COD year in this project"},
    {"IDC", "Interest During Construction", "建设期利息", "建设期借款利息，计入总投资",
     "Interest on construction-period borrowing, included in total investment"},
    {"DSRA", "Debt Service Reserve Account", "偿债准备金账户", "按还本付息额留存的储备金",
     "Reserve kept in line with debt service"},
    {"O&M", "Operations and Maintenance", "运维", "含自维/外委两种方式",
     "In-house or outsourced"},
    {"OPEX", "Operating Expenditure", "经营成本", "人工、维修、材料、保险、土地等年度支出",
     "Annual spending on staff, repairs, materials, insurance, land, etc."},
    {"CAPEX", "Capital Expenditure", "建设投资", "电站 + 储能的 EPC 及管理费",
     "EPC and management fees of station + storage"},
    {"VAT", "Value Added Tax", "增值税", "销项 − 进项 − 留抵 = 应交；EPC 含税、可抵扣",
     "Output − input − carried credit = payable; EPC prices include VAT, which is deductible"},
    {"PIT", "Profit Income Tax", "企业所得税", "本模型按税率与免税年限计算",
     "Computed from the tax rate and exemption years in this model"},
    {"Wp", "Watt-peak", "峰瓦", "光伏组件在标准测试条件下的峰值功率，直流侧计量",
     "Peak power of PV modules under standard test conditions, measured on the DC side"},
    {"kWp / MWp", "kilo/mega Watt-peak", "千瓦峰 / 兆瓦峰", "1 MWp = 1,000 kWp",
     "1 MWp = 1,000 kWp"},
    {"Wh / kWh / MWh", "Watt-hour", "瓦时 / 千瓦时 / 兆瓦时", "电量单位；储能容量与造价按 Wh 计",
     "Energy unit; storage capacity and cost are counted in Wh"},
    {"DC", "Direct Current", "直流侧", "组件容量口径，本模型发电量按 DC 容量计",
     "Module capacity basis; generation in this model is based on DC capacity"},
    {"AC", "Alternating Current", "交流侧", "并网点容量口径",
     "Capacity at the grid connection point"},
    {"DC/AC ratio", "DC to AC capacity ratio", "容配比", "直流装机 ÷ 交流装机",
     "DC capacity ÷ AC capacity"},
    {"Degradation", "Annual output degradation", "年衰减率", "组件效率逐年下降，本模型按首年折减 + 年衰减",
     "Module output declines year by year; modeled as first-year haircut + annual degradation"},
    {"Line loss", "Transmission line loss", "线损率", "上网电量按 (1−线损率) 折算",
     "Grid-delivered energy scaled by (1 − line loss rate)"},
    {"Round-trip efficiency", "Storage round-trip efficiency", "储能效率", "充放电全过程效率",
     "Efficiency of the full charge-discharge cycle"},
    {"Cycling days", "Equivalent full cycles per year", "年充放天数", "储能每年的等效满充满放次数",
     "Equivalent full charge-discharge cycles of the storage per year"},
    {"Subsidy", "Feed-in tariff subsidy", "差价补贴", "补贴年限内叠加的度电补贴",
     "Per-kWh subsidy added during the subsidy years"},
    {"Tax holiday", "Corporate income tax holiday", "免税期", "直接免税 N 年，或三免三减半",
     "Full exemption for N years, or 3-year exemption + 3-year 50% relief"},
};
// clang-format on

}  // namespace

// Views the raw table, so a reader of GLOSSARY does not get the LCOE note with its unit; that note
// exists only in the result of build_glossary.
const std::span<const GlossaryTerm> GLOSSARY{kTerms};

// Builds the whole value anew and keeps nothing between calls, so a caller may change the result
// freely. `money` is used for a single unit, the price per kWh.
Json build_glossary(const Money& money) {
  // Starts as an explicit array, so "rows" would be [] and not null even if there were no terms.
  Json rows = Json::array();
  for (const auto& g : kTerms) {
    // For the LCOE, passes on a message with a "unit" argument in place of finished text, since
    // the unit varies with `money` and a fixed pair of notes could not follow it. The note cell
    // thus has two shapes, and a reader of the rows must handle both: an object with "msg", or the
    // label pair.
    Json note = g.term == kLcoeTerm
                    ? Json{{"msg", message_ref(msg::kLcoeGlossary,
                                               {{"unit", unit_json(money.unit(unit::kPricePerKwh))}})}}
                    : label_arg(g.note, g.note_en);
    // The four cells must keep the order of "cols" and "cols_en" below, as nothing but position
    // links a cell to its heading. The English name serves twice: as the text of the second cell
    // and as the English label of the third. For NPV these are "Net Present Value" and the pair
    // 净现值 / "Net Present Value".
    rows.push_back(Json::array(
        {std::string(g.term), std::string(g.full_name), label_arg(g.zh, g.full_name), std::move(note)}));
  }
  // The JSON library reads a braced list made up of pairs that start with a string as an object,
  // so this becomes a map. The heading lists use Json::array to be arrays whatever they hold. A
  // column added to one heading list must be added to the other and to every row.
  return {{"type", "glossary"},
          {"title", std::string(kGlossaryTable)},
          {"title_en", "Glossary"},
          {"cols", Json::array({"缩写 / 术语", "英文全称", "中文", "说明"})},
          {"cols_en", Json::array({"Term", "Full name", "Chinese", "Note"})},
          // The third column's head where the names are shown in another language than Chinese.
          {"name_col", label_arg("名称", "Name")},
          {"rows", std::move(rows)}};
}

}  // namespace trevna::schema
