#include <string>
#include <unordered_map>

#include "export/translate_tables.h"

namespace trevna::xport {
namespace {

// clang-format off
constexpr TextPair kExtra[] = {
    // Own entries.
    {"参数", "Parameters"},
    {"取值", "Value"},
    {"最小 ICR", "Min ICR"},
    {"再杠杆 βL", "Relevered βL"},
    {"税后债务成本 Rd×(1−Tc)", "After-tax Cost of Debt Rd×(1−Tc)"},
    {"所选币种的 WACC 即模型折现率", "The selected currency's WACC is the model discount rate"},
    {"是（合成评级法）", "Yes (synthetic rating)"},
    {"总投资（万元）", "Total Investment (k)"},
    {"权益资金（万元）", "Equity (k)"},
    {"人民币 RMB", "RMB"},
    {"吉尔吉斯斯坦共和国600MW光伏发电项目", "Kyrgyz Republic 600MW Solar PV Project"},

    // Run table 1: single words, units and column heads.
    {"万", "10k"},
    {"元", "RMB"},
    {"人民币", "RMB"},
    {"与", "and"},
    {"档", "Tier"},
    {"行", "Row"},
    {"列", "Column"},
    {"亿kWh", "100 mn kWh"},
    {"吉尔吉斯斯坦", "Kyrgyzstan"},

    // Run table 2: cells of the cost-of-capital, decision and LCOE tables.
    {"WACC 计算过程", "WACC calculation process"},
    {"人民币 RMB（本模型）", "RMB (this model)"},
    {"美元 USD（对照）", "USD (for reference)"},
    {"吉尔吉斯斯坦索姆 KGS（本国货币）", "Kyrgyzstani som KGS (local currency)"},

    // Run table 3: glossary explanations and already-bilingual texts.
    {"按 WACC 折现的现金流现值之和；>0 表示超过基准回报", "Sum of discounted cash flows at WACC; >0 indicates above benchmark return"},
    {"全投资 IRR\nProject IRR", "Project IRR"},
    {"术语表 Glossary", "Glossary"},
};
// clang-format on

}  // namespace

const std::span<const TextPair> _EN_EXTRA{kExtra};

std::string_view en_extra(std::string_view text) {
  static const auto index = [] {
    std::unordered_map<std::string_view, std::string_view> m;
    for (const auto& e : kExtra) m.emplace(e.zh, e.en);
    return m;
  }();
  auto it = index.find(text);
  return it == index.end() ? std::string_view{} : it->second;
}

}  // namespace trevna::xport
