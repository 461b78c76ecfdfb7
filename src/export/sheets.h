// The sheets of the exported workbook, built in memory.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/json.h"
#include "engine/model.h"
#include "export/sheet.h"
#include "export/translate.h"
#include "schema/fields.h"
#include "schema/report_series.h"
#include "schema/report_tables.h"
#include "schema/units.h"

namespace trevna::xport {

// What every sheet of one export shares: the variant, its translator and how
// it shows money. Results are shown in `money` (the export's currency at the
// variant's scale: 万 for the Chinese variants, thousands for the others);
// inputs stay in the model currency (yuan unless the project says otherwise)
// at the same scale.
struct SheetContext {
  std::string lang;                // a code of LANGS
  std::vector<std::string> codes;  // pair codes ("pair" only)
  Translator tr;
  bool converts = false;  // amounts in thousands, for the builders that take a factor
  double factor = 1.0;    // 10 when converting: 万 of the model to thousands
  schema::Money money;    // result figures: currency, scale and units per model unit
  schema::Money inputs;   // input values: the model currency at the variant's scale
  bool wind = false;      // a wind project: one rated capacity, prices per W of it
  std::filesystem::path packs;
};
// `lang` is normalised; `langs` is the pair language list; `packs` the folder
// of the interface translation tables; results in `ccy` at `rate` units per
// model unit (the model currency is yuan; set `inputs.ccy` for another).
SheetContext make_context(std::string_view lang, std::span<const std::string> langs,
                          std::filesystem::path packs = {}, std::string_view ccy = "CNY", double rate = 1.0);

// A JSON scalar as text: null empty, numbers in their shortest form.
std::string text_of(const Json& v);

// "参数": one row per key of the parameter set, in key order.
SheetModel parameter_sheet(const Json& params, const SheetContext& ctx);
// "核心指标": the 21 headline figures.
SheetModel metrics_sheet(const engine::ModelResult& m, const SheetContext& ctx);
// One annual table: a header row and one row per project year.
SheetModel annual_sheet(const engine::ModelResult& m, const schema::ExtraSeries& extra,
                        const schema::TableSpec& table, const SheetContext& ctx);
// A structured table by its form: glossary, combo, blocks (decision) or a
// plain table of columns and rows.
SheetModel structured_sheet(std::string name, const Json& table, const SheetContext& ctx);

// The scenario comparison ("情景对比"): the rows the bridge kept, each
// {name, name_en, project_irr, equity_irr, project_npv, equity_npv, lcoe,
// min_dscr, project_payback}, amounts in 万元.
SheetModel scenario_sheet(const Json& rows, const SheetContext& ctx);
// The sensitivities ("敏感性分析"): the driver sensitivity ({rows: [{label,
// label_en, key, base, cells: [{irr, mirr, eq_irr, npv, dscr} × 3]}]}) and the
// loan-tenor sensitivity ({rows: [{term, pirr, pmirr, eirr, emirr, dscr}]});
// either may be null.
SheetModel sensitivity_sheet(const Json& drivers, const Json& tenors, const SheetContext& ctx);
// The risk analysis ("风险分析"): the answer of a risk run ({inputs: [{key,
// dist, mean, sd | low, mode, high}] in form units, correlation, runs, seed,
// hurdle (%), covenant, valid, out_of_range, rejected, below: {equity_irr,
// min_dscr}, metrics: [{metric, count, missing, mean, std, p10, p50, p90,
// p99, base}]}), amounts in 万元.
SheetModel risk_sheet(const Json& answer, const SheetContext& ctx);
// The case comparison ("方案对比"): the answer of compare_cases ({names,
// inputs: [{key, label, values}], metrics: [{key, values, diff}], cashflows:
// [{yr, cf_project, cf_equity}]}), amounts in 万元.
SheetModel cases_sheet(const Json& answer, const SheetContext& ctx);

// A form field's unit for its input values: yuan at the variant's scale, and
// for a wind project per W of the rated capacity.
schema::Unit input_unit(const schema::Field& field, const SheetContext& ctx);
// A form field's label in the workbook's language(s), as the parameter sheet
// shows it; the key itself for a key the form does not know.
std::string field_label(std::string_view key, const SheetContext& ctx);
// A form field's label with the unit of its input values in brackets, in
// each language of the variant.
std::string input_label(const schema::Field& field, const schema::Unit& unit, const SheetContext& ctx);

}  // namespace trevna::xport
