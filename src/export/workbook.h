// The workbook export: every table of a model run on a sheet of its own, in
// one of the language variants, values only (no formula cells).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/json.h"
#include "engine/model.h"
#include "export/sheet.h"

namespace trevna::xport {

// The run to export. The cost-of-capital pack ("WACC计算表") is built by the
// caller from the run and the live market data record, as for the page.
struct ExportRun {
  const engine::ModelResult& m;
  const Json& params;     // the parameter set of the run, as kept with it
  const Json& live;       // the live market data record the pack was built from, or null
  const Json& wacc_pack;  // the "combo" table of the cost-of-capital build-up, or null
  // The comparisons run on this case, or null: each answer under its table's
  // key and the loan-tenor one under "term" (schema::comparison_answers),
  // {"scenarios": rows, "sensitivity": answer, "term": answer, "risk":
  // answer, "cases": answer}, each member null when not run (forms in sheets.h).
  const Json* comparisons = nullptr;
};

struct ExportOptions {
  std::string lang = "bi";          // a code of LANGS; anything else counts as "bi"
  std::vector<std::string> tables;  // table names of ALL_SHEETS; empty: all
  std::vector<std::string> langs;   // the language codes of "pair"
  std::filesystem::path packs;      // folder of the interface translation tables (web/i18n); empty: none
  // The model currency (the inputs' and the engine's), the currency of the
  // result figures and its units per model unit. The comparisons' figures
  // follow from the currency they name.
  std::string model_ccy = "CNY";
  std::string ccy = "CNY";
  double rate = 1.0;
  // The scale the project shows amounts in when it chose one other than the
  // model's 万 (thousands, millions); 0 keeps each variant's own (万 in
  // Chinese, thousands in the others).
  long long scale = 0;
};

// The wanted sheets, built and finished, in workbook order. Without a table
// list, every sheet of ALL_SHEETS and the comparison sheets the run has.
// Throws InputError ("ValueError") for unknown table names — message
// "未知表格：" with the unknown names sorted and joined by "、" — and when
// the cost-of-capital sheet is wanted without its pack or a comparison sheet
// without its comparison.
std::vector<SheetModel> build_workbook_sheets(const ExportRun& run, const ExportOptions& options = {});

// Builds the sheets and writes them to `path` (temporary file, then rename):
// on any failure no file is left behind and an existing file stays as it was.
void export_workbook(const ExportRun& run, const std::filesystem::path& path,
                     const ExportOptions& options = {});

}  // namespace trevna::xport
