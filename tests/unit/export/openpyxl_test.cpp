// Opens exported workbooks with openpyxl, a reader that shares no code with
// ours, and runs tests/tools/check_workbook.py on them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>

#include "export/languages.h"
#include "export/workbook.h"
#include "schema/format.h"
#include "support/temp_dir.h"
#include "unit/export/sample_run.h"
#include "unit/export/shell_command.h"

namespace trevna::xport {
namespace {

using testing::run;
using testing::SampleRun;
using testing::shell_quote;
using trevna::testing::TempDir;

// An absolute path keeps the availability probe and the checker on the same interpreter, whatever
// PATH holds.
constexpr const char* kPython = "/usr/bin/python3";

// Runs the import in a child process and looks at nothing but its status. A missing interpreter
// and a missing package both give a nonzero status, so either one makes the test skip instead of
// fail.
bool openpyxl_available() {
  return run(std::string(kPython) + " -c 'import openpyxl'").first == 0;
}

struct Case {
  std::string lang;
  std::vector<std::string> tables;
  std::vector<std::string> langs;
  double factor;
};

TEST(OpenpyxlCheck, ExportedWorkbooksReadBackAsWritten) {
  if (!openpyxl_available()) GTEST_SKIP() << "python3-openpyxl is not installed";
  SampleRun sample;
  // Section 2 is the sensitivity grid. Its footer now begins with an ASCII "=", which the export
  // must turn into the full-width sign; the "guarded" entry below holds the text expected back in
  // each variant.
  sample.wacc_pack["sections"][2]["footer"] = "=A1 行＝债务成本";
  sample.comparisons = testing::sample_comparisons();
  const std::string script = std::string(TREVNA_SOURCE_DIR) + "/tests/tools/check_workbook.py";
  const Case cases[] = {
      {"bi", {}, {}, 1.0},
      {"en", {}, {}, 10.0},
      {"zh-CN", {"核心指标", "损益表", "LCOE计算表"}, {}, 1.0},
      {"zh-TW", {"核心指标", "损益表", "WACC计算表"}, {}, 10.0},
      {"pair", {"核心指标", "决策信息模版", "财务计划"}, {"en", "zh"}, 10.0},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    const auto path = dir / ("check_" + c.lang + ".xlsx");
    export_workbook(sample.run(), path, {c.lang, c.tables, c.langs, {}});
    // Names are collected in ALL_SHEETS order, not in the order a case lists its tables, because
    // the workbook keeps the table order.
    Json names = Json::array();
    for (auto table : ALL_SHEETS)
      if (c.tables.empty() || std::ranges::find(c.tables, table) != c.tables.end())
        names.push_back(std::string(table_sheet_name(table)));
    // Comparison sheets are expected where no tables are chosen; a case with a selection does not
    // name them.
    if (c.tables.empty())
      for (auto table : COMPARISON_SHEETS) names.push_back(std::string(table_sheet_name(table)));
    // The guarded footer sits on the cost-of-capital sheet. The zh-CN and pair cases leave that
    // sheet out, so they pass null for "guarded".
    const bool wacc = c.tables.empty() || std::ranges::find(c.tables, "WACC计算表") != c.tables.end();
    // The NPV goes through the same fixed two-decimal formatter as the export's figures, after
    // scaling: 12.345 万元 with factor 10 is compared as 123.45.
    Json expected = {{"path", path.string()},
                     {"lang", c.lang},
                     {"sheets", names},
                     {"years", sample.m.n},
                     {"npv", std::stod(schema::fmt_fixed(sample.m.metrics.project_npv * c.factor, 2, false))},
                     {"guarded", wacc ? Json(c.lang == "en"      ? "＝A1 Rows = cost of debt"
                                             : c.lang == "zh-TW" ? "＝A1 行＝債務成本"
                                                                 : "＝A1 行＝债务成本")
                                      : Json()}};
    if (c.tables.empty())
      // The sample's risk run and case comparison where a reader finds them,
      // money in the variant's scale: P50s, the correlation, an input's mean,
      // a difference of two cases, a cash flow of the second case.
      expected["cells"] = {{"Risk!F22", 0.0710},
                           {"Risk!F24", 0.0710 * c.factor},
                           {"Risk!B12", -0.3},
                           {"Risk!D16", 1542},
                           {"Risk!B10", 0.25},
                           {"Cases!D3", 0.065 - 0.07},
                           {"Cases!D4", -100.25 * c.factor},
                           {"Cases!C15", (120.5 + 10.0) * c.factor}};
    // The whole expectation travels as one JSON argument. Quoting it as a single shell word keeps
    // its double quotes, spaces and Chinese names intact, and the checker's output becomes the
    // failure message.
    auto [status, output] =
        run(std::string(kPython) + " " + shell_quote(script) + " " + shell_quote(expected.dump()));
    EXPECT_EQ(status, 0) << output;
  }
}

}  // namespace
}  // namespace trevna::xport
