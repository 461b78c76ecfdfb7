#include "export/workbook.h"

#include <algorithm>
#include <set>

#include "base/errors.h"
#include "export/languages.h"
#include "export/sheets.h"
#include "export/xlsx_write.h"
#include "schema/decision.h"
#include "schema/glossary.h"
#include "schema/lcoe.h"
#include "schema/report_series.h"
#include "schema/report_tables.h"
#include "schema/table_names.h"

namespace trevna::xport {
namespace {

std::set<std::string_view> wanted_tables(const std::vector<std::string>& tables) {
  std::set<std::string_view> wanted;
  if (tables.empty()) {
    wanted.insert(ALL_SHEETS.begin(), ALL_SHEETS.end());
    wanted.insert(COMPARISON_SHEETS.begin(), COMPARISON_SHEETS.end());
    return wanted;
  }
  std::vector<std::string> unknown;
  for (const auto& name : tables) {
    if (auto it = std::ranges::find(ALL_SHEETS, name); it != ALL_SHEETS.end())
      wanted.insert(*it);
    else if (auto comparison = std::ranges::find(COMPARISON_SHEETS, name);
             comparison != COMPARISON_SHEETS.end())
      wanted.insert(*comparison);
    else
      unknown.push_back(name);
  }
  if (!unknown.empty()) {
    std::ranges::sort(unknown);
    std::string message = "未知表格：";
    for (std::size_t i = 0; i < unknown.size(); ++i) message += (i ? "、" : "") + unknown[i];
    throw InputError("ValueError", message);
  }
  return wanted;
}

// A comparison the run has, or null.
const Json& comparison(const ExportRun& run, const char* name) {
  static const Json none;
  if (run.comparisons == nullptr || !run.comparisons->is_object()) return none;
  auto it = run.comparisons->find(name);
  return it == run.comparisons->end() ? none : *it;
}

}  // namespace

std::vector<SheetModel> build_workbook_sheets(const ExportRun& run, const ExportOptions& options) {
  const auto wanted = wanted_tables(options.tables);
  const SheetContext ctx = make_context(options.lang, options.langs, options.packs);
  const auto is_wanted = [&](std::string_view name) { return wanted.contains(name); };

  std::vector<SheetModel> sheets;
  if (is_wanted(schema::kParamsTable)) sheets.push_back(parameter_sheet(run.params, ctx));
  if (is_wanted(schema::kMetricsTable)) sheets.push_back(metrics_sheet(run.m, ctx));

  const bool any_annual =
      std::ranges::any_of(schema::TABLE_SPECS, [&](const auto& t) { return is_wanted(t.name); });
  if (any_annual) {
    const schema::ExtraSeries extra = schema::build_extra(run.m);
    for (const auto& table_spec : schema::TABLE_SPECS)
      if (is_wanted(table_spec.name)) sheets.push_back(annual_sheet(run.m, extra, table_spec, ctx));
  }

  const auto sheet_name = [&](std::string_view table) {
    return std::string(table_sheet_name(table, ctx.lang));
  };
  const std::optional<std::string> money_unit = ctx.converts ? std::optional<std::string>("k") : std::nullopt;
  if (is_wanted(schema::kGlossaryTable))
    sheets.push_back(structured_sheet(sheet_name(schema::kGlossaryTable), schema::build_glossary(), ctx));
  if (is_wanted(schema::kDecisionTable))
    sheets.push_back(structured_sheet(sheet_name(schema::kDecisionTable),
                                      schema::build_decision(run.m, ctx.factor, money_unit), ctx));
  if (is_wanted(schema::kLcoeTable))
    sheets.push_back(structured_sheet(sheet_name(schema::kLcoeTable),
                                      schema::build_lcoe(run.m, ctx.factor, money_unit.value_or("万元")),
                                      ctx));
  if (is_wanted(schema::kWaccTable)) {
    if (!run.wacc_pack.is_object()) throw InputError("ValueError", "缺少 WACC计算表 的数据");
    sheets.push_back(structured_sheet(sheet_name(schema::kWaccTable), run.wacc_pack, ctx));
  }

  // The comparisons: always when asked for by name, otherwise when run.
  const bool all = options.tables.empty();
  const Json& scenarios = comparison(run, "scenarios");
  if (is_wanted(schema::kScenariosTable) && (!scenarios.is_null() || !all)) {
    if (scenarios.is_null()) throw InputError("ValueError", "尚未运行情景对比");
    sheets.push_back(scenario_sheet(scenarios, ctx));
  }
  const Json& drivers = comparison(run, "sensitivity");
  const Json& tenors = comparison(run, "term");
  if (is_wanted(schema::kSensitivityTable) && (!drivers.is_null() || !tenors.is_null() || !all)) {
    if (drivers.is_null() && tenors.is_null()) throw InputError("ValueError", "尚未运行敏感性分析");
    sheets.push_back(sensitivity_sheet(drivers, tenors, ctx));
  }
  const Json& risk = comparison(run, "risk");
  if (is_wanted("风险分析") && (!risk.is_null() || !all)) {
    if (risk.is_null()) throw InputError("ValueError", "尚未运行风险分析");
    sheets.push_back(risk_sheet(risk, ctx));
  }
  const Json& cases = comparison(run, "cases");
  if (is_wanted("方案对比") && (!cases.is_null() || !all)) {
    if (cases.is_null()) throw InputError("ValueError", "尚未运行方案对比");
    sheets.push_back(cases_sheet(cases, ctx));
  }

  for (auto& sheet : sheets) finish_sheet(sheet);
  return sheets;
}

void export_workbook(const ExportRun& run, const std::filesystem::path& path, const ExportOptions& options) {
  const std::vector<SheetModel> sheets = build_workbook_sheets(run, options);
  write_xlsx(sheets, path);
}

}  // namespace trevna::xport
