/*
 * Turns a model run into a list of finished sheets and passes it to the xlsx writer.
 * build_workbook_sheets resolves the requested names, sets up one SheetContext that the sheet
 * builders share, then walks the table list and picks a builder by each table's group. The walk
 * fixes the sheet order, whatever order the request used. Bad requests and missing data throw
 * during this stage, before any file is touched.
 */
#include "export/workbook.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>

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

// The tables of a request, by their Chinese names; all of them without a list.
std::set<std::string_view> wanted_tables(const std::vector<std::string>& tables) {
  // Holding the list's own Chinese names makes different spellings of one table, or a name given
  // twice, collapse into a single sheet.
  std::set<std::string_view> wanted;
  if (tables.empty()) {
    for (const schema::TableName& t : schema::TABLE_NAMES) wanted.insert(t.zh);
    return wanted;
  }
  std::vector<std::string> unknown;
  for (const auto& name : tables) {
    if (const schema::TableName* t = schema::find_table_name(name))
      wanted.insert(t->zh);
    else
      unknown.push_back(name);
  }
  // Unknown names are gathered first so that one error reports them all; sorting makes the message
  // independent of the request's order.
  if (!unknown.empty()) {
    std::ranges::sort(unknown);
    std::string message = "未知表格：";
    for (std::size_t i = 0; i < unknown.size(); ++i) message += (i ? "、" : "") + unknown[i];
    throw InputError("ValueError", message);
  }
  return wanted;
}

// A logic_error, unlike the InputError for bad requests: the table list holds an entry that the
// dispatch below has no branch for. A table added to the list needs its branch here too.
[[noreturn]] void no_sheet(const schema::TableName& t) {
  throw std::logic_error("no workbook sheet for the table " + std::string(t.key));
}

// A comparison answer the run has, or null.
const Json& comparison(const ExportRun& run, std::string_view key) {
  // Stands in for both a run without comparisons and a table without a second answer, so callers
  // need only test for null.
  static const Json none;
  return run.comparisons == nullptr || key.empty() ? none : base::member(*run.comparisons, key);
}

SheetModel sheet_only(const schema::TableName& t, const ExportRun& run, const SheetContext& ctx) {
  if (t.zh == schema::kParamsTable) return parameter_sheet(run.params, ctx);
  if (t.zh == schema::kMetricsTable) return metrics_sheet(run.m, ctx);
  no_sheet(t);
}

SheetModel structured_table(const schema::TableName& t, const ExportRun& run, const SheetContext& ctx) {
  std::string name(table_sheet_name(t.zh, ctx.lang));
  const schema::Money& money = ctx.money;
  if (t.zh == schema::kGlossaryTable)
    return structured_sheet(std::move(name), schema::build_glossary(money), ctx);
  if (t.zh == schema::kDecisionTable)
    return structured_sheet(std::move(name), schema::build_decision(run.m, money), ctx);
  if (t.zh == schema::kLcoeTable)
    return structured_sheet(std::move(name), schema::build_lcoe(run.m, money), ctx);
  if (t.zh == schema::kWaccTable) {
    // This pack comes from the caller, while the other structured tables are built here from the
    // run. Its absence ends the whole export once the sheet is wanted, even without a table list;
    // a missing comparison is merely skipped in that case.
    if (!run.wacc_pack.is_object())
      throw InputError("ValueError", "缺少 " + std::string(schema::kWaccTable) + " 的数据");
    return structured_sheet(std::move(name), run.wacc_pack, ctx);
  }
  no_sheet(t);
}

SheetModel comparison_table(const schema::TableName& t, const Json& own, const Json& also,
                            const SheetContext& ctx) {
  if (t.zh == schema::kScenariosTable) return scenario_sheet(own, ctx);
  // The only comparison sheet that takes the second answer as well.
  if (t.zh == schema::kSensitivityTable) return sensitivity_sheet(own, also, ctx);
  if (t.zh == schema::kRiskTable) return risk_sheet(own, ctx);
  if (t.zh == schema::kCasesTable) return cases_sheet(own, ctx);
  no_sheet(t);
}

}  // namespace

std::vector<SheetModel> build_workbook_sheets(const ExportRun& run, const ExportOptions& options) {
  const auto wanted = wanted_tables(options.tables);
  // The negated form also rejects NaN and infinity, which a plain "rate <= 0" test would partly
  // let through.
  if (!(std::isfinite(options.rate) && options.rate > 0.0))
    throw std::invalid_argument("export rate must be a positive number");
  SheetContext ctx = make_context(options.lang, options.langs, options.packs, options.ccy, options.rate);
  ctx.inputs.ccy = options.model_ccy;
  // The result figures and the inputs get the same scale; an unrecognised value leaves what
  // make_context chose.
  if (schema::is_amount_scale(options.scale)) ctx.money.scale = ctx.inputs.scale = options.scale;
  ctx.wind = run.m.p.gen_type == "wind";
  const bool all = options.tables.empty();
  std::optional<schema::ExtraSeries> extra;  // the annual tables' extra lines, built for the first of them

  // The sheets in the order of the table list.
  std::vector<SheetModel> sheets;
  for (const schema::TableName& t : schema::TABLE_NAMES) {
    if (!wanted.contains(t.zh)) continue;
    switch (t.group) {
      case schema::TableGroup::SheetOnly:
        sheets.push_back(sheet_only(t, run, ctx));
        break;
      case schema::TableGroup::Annual: {
        const auto columns = std::ranges::find(schema::TABLE_SPECS, t.zh, &schema::TableSpec::name);
        if (columns == schema::TABLE_SPECS.end()) no_sheet(t);
        // Shared by the annual sheets that follow; an export without annual tables never computes
        // it.
        if (!extra) extra.emplace(schema::build_extra(run.m));
        sheets.push_back(annual_sheet(run.m, *extra, *columns, ctx));
        break;
      }
      case schema::TableGroup::Structured:
        sheets.push_back(structured_table(t, run, ctx));
        break;
      case schema::TableGroup::Comparison: {
        // Always when asked for by name, otherwise when run.
        const schema::ComparisonAnswers keys = schema::comparison_answers(t);
        const Json& own = comparison(run, keys.own);
        const Json& also = comparison(run, keys.also);
        // One of the two answers is enough: a sensitivity sheet is built even when just its second
        // answer was run.
        if (own.is_null() && also.is_null()) {
          // Leaves the switch, not the loop, so the walk goes on with the next table.
          if (all) break;
          throw InputError("ValueError", "尚未运行" + std::string(t.zh));
        }
        sheets.push_back(comparison_table(t, own, also, ctx));
        break;
      }
    }
  }

  for (auto& sheet : sheets) finish_sheet(sheet);
  return sheets;
}

void export_workbook(const ExportRun& run, const std::filesystem::path& path, const ExportOptions& options) {
  // Every sheet is built before the writer starts, so an exception here leaves the target file as
  // it was.
  const std::vector<SheetModel> sheets = build_workbook_sheets(run, options);
  write_xlsx(sheets, path);
}

}  // namespace trevna::xport
