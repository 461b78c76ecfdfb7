/*
 * Keeps a fixed table of Chinese phrases with their English wording and hands it out in two
 * orders. EN_PHRASES shows the table as written, while en_sorted() gives the same pairs with the
 * longest Chinese text first. In the second order a phrase comes before the shorter ones it
 * contains, as 所选币种 WACC comes before 所选币种, so a caller that tries the pairs in turn meets the
 * fuller phrase first.
 */
#include <algorithm>
#include <vector>

#include "export/translate_tables.h"
#include "export/utf8.h"

namespace trevna::xport {
namespace {

// clang-format off
constexpr TextPair kPhrases[] = {
    {"βL 与 ERP/CRP 三币种共用；", "βL is shared across three currencies; "},
    {"Rf 取各币种 10Y 国债。", "Rf from each currency's 10Y sovereign. "},
    {"Rd 口径：", "Rd basis: "},
    {"取数：", "Source: "},
    {"吉尔吉斯斯坦索姆", "KGS"},
    {"吉尔吉斯斯坦", "Kyrgyzstan"},
    {"国别类别", "Country Category"},
    {"信用利差加成", "credit spread adder"},
    {"国别违约利差", "Country Default Spread"},
    {"信用利差", "Credit Spread"},
    {"合成评级法", "Synthetic Rating"},
    {"折现基准", "Discount Base"},
    {"折现率", "Discount Rate"},
    {"运营第一年", "first operating year"},
    {"运营期", "operating period"},
    {"人民币", "RMB"},
    {"美元", "USD"},
    {"本国货币", "local currency"},
    {"本模型未单列，含于电站 EPC", "Not separately modeled (within station EPC)"},
    {"本模型未单列", "Not modeled"},
    {"本模型", "this model"},
    {"对照", "reference"},
    {"10 年期国债", "10Y government bond"},
    {"成熟市场", "mature-market"},
    {"所选币种", "selected currency"},
    {"模型折现率", "model discount rate"},
    {"前期开发费（项目技术开发）Project Technology Development Fee", "Early Development Fee (Project Technology Development)"},
    {"所选币种 WACC", "selected-currency WACC"},
    {"（已作为模型折现率）", " (used as the model discount rate)"},
    {"已作为模型折现率", "used as the model discount rate"},
    {"三币种共用", "shared across three currencies"},
    {"三币种对比", "Currency Comparison"},
    {"WACC 计算过程", "WACC Calculation"},
    {"WACC 敏感度", "WACC Sensitivity"},
    {"DSCR 档", "DSCR tier"},
    {"债务成本", "cost of debt"},
    {"国别风险溢价", "country risk premium"},
    {"行业无杠杆贝塔取数口径", "Industry unlevered beta source"},
    {"再杠杆", "Relevered"},
    {"税后债务成本", "After-tax cost of debt"},
    {"所属行业", "Sector"},
    {"按第 3 项结余反推", "Back-solved from balance"},
    {"测算总投资", "Estimated total investment"},
    {"当收益率为", "When IRR ="},
    {"总投资为", "Total Investment ="},
    {"前期开发费（项目技术开发）", "Early Development Fee (Project Technology Development)"},
    {"建设期利息", "Interest during construction"},
    {"业主管理费", "Owner mgmt fee"},
    {"流动资金", "Working capital"},
    {"融资费", "Financing fee"},
    {"项目总投资", "Total Investment"},
    {"小计", "Subtotal"},
    {"结余", "balance"},
    {"为当前口径", "= current basis"},
    {"行＝", "Rows = "},
    {"列＝", "Columns = "},
    {"本地快照", "local snapshot"},
    {"数据日期", "data date"},
    {"抓取", "fetched"},
    {"金额", "Amount"},
    {"单价", "Unit Price"},
    {"备注", "Note"},
    {"内容", "Content"},
    {"编号", "No."},
    {"口径", "Basis"},
    {"亿kWh", "100M kWh"},
    {"前沿", "Frontier"},
    {"投机级", "Speculative"},
    {"投资级", "Investment Grade"},
};

// clang-format on

std::size_t char_count(std::string_view s) {
  // Counts characters instead of bytes, since these Chinese characters take three bytes each in
  // UTF-8: 人民币 counts 3 with 9 bytes, DSCR 档 counts 6 with 8. By bytes the two would sort the
  // other way round. The loop advances by the length decode_at reports, so it relies on that
  // length being at least 1.
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); i += decode_at(s, i).len) ++n;
  return n;
}

}  // namespace

const std::span<const TextPair> EN_PHRASES{kPhrases};

// Sorted once, on the first call; later calls return a view of the same vector, which is not
// changed again, so the span stays valid.
std::span<const TextPair> en_sorted() {
  static const std::vector<TextPair> sorted = [] {
    std::vector<TextPair> v(std::begin(kPhrases), std::end(kPhrases));
    // The sort is stable, so phrases of equal length, such as 小计 and 结余, keep their order in the
    // table.
    std::ranges::stable_sort(v, std::greater<>{}, [](const TextPair& p) { return char_count(p.zh); });
    return v;
  }();
  return sorted;
}

}  // namespace trevna::xport
