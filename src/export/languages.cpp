/*
 * Holds the fixed lists of language variants and sheets, and answers questions about them by
 * linear search with exact, case-sensitive comparison. The lists are constant and nothing here
 * changes state. For the "pair" variant the calls have an order: pair_codes filters the chosen
 * languages first, and its result goes to converts_money and money_factor, which look at the first
 * code.
 */
#include "export/languages.h"

#include <algorithm>

namespace trevna::xport {
namespace {

// clang-format off
constexpr LangVariant kLangs[] = {
    {"bi", "Chinese with English on a second line in header and label cells"},
    {"en", "English only"},
    {"zh-CN", "Simplified Chinese only"},
    {"zh-TW", "Traditional Chinese only"},
    {"pair", "two or more interface languages, one line each"},
};

// Covers every name in kAllSheets and kComparisonSheets. The Chinese name is the lookup key, so
// its spelling must be the same in both places; a table without an entry is shown under its own
// name.
constexpr SheetName kSheetNames[] = {
    {"参数", "Parameters"},
    {"核心指标", "Key Metrics"},
    {"损益表", "Income Statement"},
    {"全部投资现金流", "Project Cash Flow"},
    {"资本金现金流", "Equity Cash Flow"},
    {"还本付息表", "Debt Service"},
    {"销售收入", "Revenue"},
    {"增值税计算表", "VAT Calculation"},
    {"资产负债表", "Balance Sheet"},
    {"总成本表", "Total Costs"},
    {"资金筹措", "Funding"},
    {"折旧表", "Depreciation"},
    {"摊销表", "Amortisation"},
    {"财务计划", "Financial Plan"},
    {"术语表", "Glossary"},
    {"决策信息模版", "Decision Template"},
    {"LCOE计算表", "LCOE Calculation"},
    {"WACC计算表", "WACC Calculation"},
    {"情景对比", "Scenarios"},
    {"敏感性分析", "Sensitivity"},
    {"风险分析", "Risk"},
    {"方案对比", "Cases"},
};

// default_file_name compares a selection with this list, so a table added here is also needed for
// the name "All_Tables".
constexpr std::string_view kAllSheets[] = {
    "参数",
    "核心指标",
    "损益表",
    "全部投资现金流",
    "资本金现金流",
    "还本付息表",
    "销售收入",
    "增值税计算表",
    "资产负债表",
    "总成本表",
    "资金筹措",
    "折旧表",
    "摊销表",
    "财务计划",
    "术语表",
    "决策信息模版",
    "LCOE计算表",
    "WACC计算表",
};

constexpr std::string_view kComparisonSheets[] = {"情景对比", "敏感性分析", "风险分析", "方案对比"};
// clang-format on

bool is_chinese_code(std::string_view code) {
  return code == "zh" || code == "zh-CN" || code == "zh-TW";
}

}  // namespace

// The spans only point at the constant arrays above, which live as long as the program.
const std::span<const LangVariant> LANGS{kLangs};
const std::span<const SheetName> SHEET_EN{kSheetNames};
const std::span<const std::string_view> ALL_SHEETS{kAllSheets};
const std::span<const std::string_view> COMPARISON_SHEETS{kComparisonSheets};

bool is_lang(std::string_view code) {
  return std::ranges::any_of(kLangs, [&](const LangVariant& l) { return l.code == code; });
}

// An unknown code such as "EN" gives "bi". A known one comes back as the caller's own view, valid
// only as long as the caller's text.
std::string_view normalise_lang(std::string_view code) {
  return is_lang(code) ? code : std::string_view("bi");
}

bool is_sheet_table(std::string_view table) {
  return std::ranges::find(kAllSheets, table) != std::end(kAllSheets) ||
         std::ranges::find(kComparisonSheets, table) != std::end(kComparisonSheets);
}

std::string_view _sheet_name(std::string_view table, std::string_view /*lang*/) {
  for (const auto& s : kSheetNames)
    if (s.table == table) return s.sheet;
  return table;
}

// Order and duplicates are kept, and the first remaining code decides the money unit: "none",
// "en", "zh-CN" gives "en", "zh-CN", which converts.
std::vector<std::string> pair_codes(std::string_view lang, std::span<const std::string> langs) {
  std::vector<std::string> codes;
  if (lang != "pair") return codes;
  for (const auto& code : langs)
    if (!code.empty() && code != "none") codes.push_back(code);
  return codes;
}

bool converts_money(std::string_view lang, std::span<const std::string> codes) {
  if (lang == "en" || lang == "zh-TW") return true;
  // The empty check must come before front(), which is undefined on an empty span. A "pair"
  // without codes does not convert.
  return lang == "pair" && !codes.empty() && !is_chinese_code(codes.front());
}

// Amounts in units of 10,000 yuan are multiplied by this: 12.3 becomes 123 thousand.
double money_factor(std::string_view lang, std::span<const std::string> codes) {
  return converts_money(lang, codes) ? 10.0 : 1.0;
}

}  // namespace trevna::xport
