// Every table the page shows or the workbook writes, named once: the Chinese
// name (the key the page, the payload and the export use), the English name of
// its workbook sheet and the English name the page shows.
#pragma once

#include <cstddef>
#include <string_view>

namespace trevna::schema {

enum class TableGroup {
  SheetOnly,   // a workbook sheet without a table on the page: parameters, key metrics
  Annual,      // the twelve annual report tables
  Structured,  // glossary, decision template, LCOE and cost-of-capital tables
  Comparison,  // scenarios, sensitivities, risk and cases, written when the page has run them
};

struct TableName {
  // A stable ASCII name of the table: the page and the comparison answers
  // address tables by it, never by their wording.
  std::string_view key;
  std::string_view zh;
  std::string_view sheet_en;  // the workbook's sheet name, in every language variant
  // The page's English name (the dictionary's form of `zh`, which the table
  // list and the translated texts share); empty for workbook-only sheets. The
  // two forms differ where each place has long used its own: "Income
  // Statement" in the workbook, "P&L Statement" on the page.
  std::string_view page_en;
  TableGroup group;
};

// The tables that code addresses by name.
inline constexpr std::string_view kParamsTable = "参数";
inline constexpr std::string_view kMetricsTable = "核心指标";
inline constexpr std::string_view kIncomeTable = "损益表";
inline constexpr std::string_view kGlossaryTable = "术语表";
inline constexpr std::string_view kDecisionTable = "决策信息模版";
inline constexpr std::string_view kLcoeTable = "LCOE计算表";
inline constexpr std::string_view kWaccTable = "WACC计算表";
inline constexpr std::string_view kScenariosTable = "情景对比";
inline constexpr std::string_view kSensitivityTable = "敏感性分析";
inline constexpr std::string_view kRiskTable = "风险分析";
inline constexpr std::string_view kCasesTable = "方案对比";

// The keys of the comparison tables. A comparison the page ran is kept, and
// handed to the workbook, under the key of the table it is written on.
inline constexpr std::string_view kScenariosKey = "scenarios";
inline constexpr std::string_view kSensitivityKey = "sensitivity";
inline constexpr std::string_view kRiskKey = "risk";
inline constexpr std::string_view kCasesKey = "cases";
// The loan-tenor sensitivity: an answer of its own without a table of its
// own; it is written on the sensitivity table.
inline constexpr std::string_view kTermAnswer = "term";

// In workbook order.
// clang-format off
inline constexpr TableName TABLE_NAMES[] = {
    {"params", kParamsTable, "Parameters", "", TableGroup::SheetOnly},
    {"metrics", kMetricsTable, "Key Metrics", "", TableGroup::SheetOnly},
    {"income", kIncomeTable, "Income Statement", "P&L Statement", TableGroup::Annual},
    {"project_cash_flow", "全部投资现金流", "Project Cash Flow", "Project Cash Flow", TableGroup::Annual},
    {"equity_cash_flow", "资本金现金流", "Equity Cash Flow", "Equity Cash Flow", TableGroup::Annual},
    {"debt_service", "还本付息表", "Debt Service", "Debt Service", TableGroup::Annual},
    {"revenue", "销售收入", "Revenue", "Revenue", TableGroup::Annual},
    {"vat", "增值税计算表", "VAT Calculation", "VAT Calculation", TableGroup::Annual},
    {"balance_sheet", "资产负债表", "Balance Sheet", "Balance Sheet", TableGroup::Annual},
    {"total_cost", "总成本表", "Total Costs", "Total Cost", TableGroup::Annual},
    {"funding", "资金筹措", "Funding", "Funding", TableGroup::Annual},
    {"depreciation", "折旧表", "Depreciation", "Depreciation", TableGroup::Annual},
    {"amortisation", "摊销表", "Amortisation", "Amortization", TableGroup::Annual},
    {"financial_plan", "财务计划", "Financial Plan", "Financial Plan", TableGroup::Annual},
    {"glossary", kGlossaryTable, "Glossary", "Glossary", TableGroup::Structured},
    {"decision", kDecisionTable, "Decision Template", "Decision Template", TableGroup::Structured},
    {"lcoe", kLcoeTable, "LCOE Calculation", "LCOE Calculation", TableGroup::Structured},
    {"wacc", kWaccTable, "WACC Calculation", "WACC Calculation", TableGroup::Structured},
    {kScenariosKey, kScenariosTable, "Scenarios", "", TableGroup::Comparison},
    {kSensitivityKey, kSensitivityTable, "Sensitivity", "", TableGroup::Comparison},
    {kRiskKey, kRiskTable, "Risk", "", TableGroup::Comparison},
    {kCasesKey, kCasesTable, "Cases", "", TableGroup::Comparison},
};
// clang-format on

// The Chinese name of the i-th table of a group (i from 0), for the tables
// built from this list at compile time.
consteval std::string_view table_name(TableGroup group, std::size_t i) {
  for (const TableName& t : TABLE_NAMES)
    if (t.group == group && i-- == 0) return t.zh;
  throw "no such table";  // not a constant expression: a compile error
}

// The kept comparison answers a comparison table is written from: the answer
// of its own key, and on the sensitivity table the loan-tenor sensitivity as
// well (`also` empty for the other tables).
struct ComparisonAnswers {
  std::string_view own;
  std::string_view also;
};
constexpr ComparisonAnswers comparison_answers(const TableName& t) {
  return {t.key, t.key == kSensitivityKey ? kTermAnswer : std::string_view()};
}

// The entry of a table key, or nullptr.
constexpr const TableName* find_table_key(std::string_view key) {
  for (const TableName& t : TABLE_NAMES)
    if (t.key == key) return &t;
  return nullptr;
}

// The entry of a Chinese table name, or nullptr.
constexpr const TableName* find_table_name(std::string_view zh) {
  for (const TableName& t : TABLE_NAMES)
    if (t.zh == zh) return &t;
  return nullptr;
}

// Whether a language code is Chinese: "zh", "zh-CN" or "zh-TW".
constexpr bool is_chinese(std::string_view code) {
  return code == "zh" || code == "zh-CN" || code == "zh-TW";
}

}  // namespace trevna::schema
