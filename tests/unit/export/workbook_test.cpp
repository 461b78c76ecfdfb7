/*
 * Tests the Excel export at two levels. Tests about files call export_workbook and read the result
 * back with read_workbook, while tests about layout look at the SheetModel values from
 * build_workbook_sheets or from one sheet's own function, with no file in between. Model amounts
 * are in 万元, and the factor that recurs in the cases turns them into the variant's unit, 1 for 万元
 * and 10 for thousands. Cells read from a file count from 1, cells of a SheetModel from 0.
 */
#include "export/workbook.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

#include "base/errors.h"
#include "export/languages.h"
#include "export/layout.h"
#include "export/reader.h"
#include "export/sheets.h"
#include "export/translate.h"
#include "export/utf8.h"
#include "schema/format.h"
#include "schema/report_tables.h"
#include "schema/table_names.h"
#include "support/temp_dir.h"
#include "unit/export/sample_run.h"

namespace trevna::xport {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::SampleRun;
using trevna::testing::TempDir;

// Computed on first use and then shared, which spares each test a model run. It is const: a test
// that needs other figures copies the model or makes its own SampleRun.
const SampleRun& pv_run() {
  static const SampleRun run;
  return run;
}

// The expected sheet names in table order. Comparison sheets are not among them, which fits a run
// whose comparisons are null.
std::vector<std::string> all_sheet_names() {
  std::vector<std::string> names;
  for (auto t : ALL_SHEETS) names.emplace_back(table_sheet_name(t));
  return names;
}

// Reads in binary so that the bytes are compared unchanged. A file that cannot be opened gives an
// empty string, which no caller here expects.
std::string file_content(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every text cell of every sheet.
std::vector<std::string> texts_of(const ReadWorkbook& book) {
  std::vector<std::string> out;
  for (const auto& sheet : book.sheets)
    for (const auto& [_, cell] : sheet.cells)
      if (cell.type == ReadCell::Type::Text) out.push_back(cell.text);
  return out;
}

// The value in column B of the first row from row 2 on whose column A names NPV.
std::optional<double> npv_on_metrics(const ReadWorkbook& book) {
  const ReadSheet* s = book.sheet("Key Metrics");
  if (s == nullptr) return std::nullopt;
  // Row 1 is the header. The project NPV stands above the equity NPV, so stopping at the first
  // match returns the project figure.
  for (int r = 2; r <= s->used_rows(); ++r) {
    const ReadCell* a = s->cell(r, 1);
    const ReadCell* b = s->cell(r, 2);
    // The type is checked too: a row whose figure is shown as a dash is passed over, and the
    // caller then sees an empty optional or another row's number.
    if (a && a->text.find("NPV") != std::string::npos && b && b->type == ReadCell::Type::Number)
      return b->number;
  }
  return std::nullopt;
}

// Rounds by formatting to two decimals and parsing the text again, so expectations use the
// formatter's rounding and not a second rule that could differ on a half.
double rounded2(double x) {
  return std::stod(schema::fmt_fixed(x, 2, false));
}

TEST(ExportWorkbook, AllTablesGiveEighteenSheetsWithOneRowPerYear) {
  TempDir dir;
  const auto path = dir / "all.xlsx";
  // No options at all: the default call must write every table of the list.
  export_workbook(pv_run().run(), path);
  const ReadWorkbook book = read_workbook(path);
  EXPECT_EQ(book.sheet_names(), all_sheet_names());
  for (const auto& table_spec : schema::TABLE_SPECS) {
    const ReadSheet* s = book.sheet(table_sheet_name(table_spec.name));
    ASSERT_NE(s, nullptr) << table_spec.name;
    // One header row plus one row for each of the model's n years, the construction year included.
    EXPECT_EQ(s->used_rows(), pv_run().m.n + 1) << table_spec.name;
    EXPECT_EQ(s->max_col, static_cast<int>(table_spec.cols.size())) << table_spec.name;
  }
  // A workbook of plain values has no formula cell; a text taken for a formula would show up here.
  for (const auto& s : book.sheets) EXPECT_FALSE(s.has_formula()) << s.name;
  // Nothing but the workbook is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

// The tables are asked for in the order income statement, key metrics, and must come out in the
// table order. The variant "unknown" is treated as bilingual, so its factor is 1.
TEST(ExportWorkbook, EveryVariantWritesTheChosenSheetsWithItsMoneyScale) {
  struct Case {
    std::string lang;
    std::vector<std::string> langs;
    double factor;
  };
  // For a pair the first language decides: en before zh gives thousands (10), zh before en keeps
  // 万元 (1).
  const Case cases[] = {
      {"bi", {}, 1.0},      {"zh-CN", {}, 1.0},           {"en", {}, 10.0},
      {"zh-TW", {}, 10.0},  {"pair", {"en", "zh"}, 10.0}, {"pair", {"zh", "en"}, 1.0},
      {"unknown", {}, 1.0},
  };
  TempDir dir;
  const double npv = pv_run().m.metrics.project_npv;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang + " " + ::testing::PrintToString(c.langs));
    // Both pair cases share one file name, so the second export also replaces the first one's
    // file.
    const auto path = dir / ("v_" + c.lang + ".xlsx");
    export_workbook(pv_run().run(), path, {c.lang, {"损益表", "核心指标"}, c.langs, {}});
    const ReadWorkbook book = read_workbook(path);
    EXPECT_THAT(book.sheet_names(), ElementsAre("Key Metrics", "Income Statement"));
    ASSERT_TRUE(npv_on_metrics(book).has_value());
    EXPECT_NEAR(*npv_on_metrics(book), rounded2(npv * c.factor), 0.01);
    for (const auto& t : texts_of(book)) {
      if (c.lang == "en") {
        EXPECT_FALSE(has_ideograph(t)) << t;
      }
      // These two variants state money in thousands, so a leftover 万元 in either script would put a
      // unit ten times too large beside the figure.
      if (c.lang == "en" || c.lang == "zh-TW") {
        EXPECT_THAT(t, ::testing::Not(HasSubstr("万元")));
        EXPECT_THAT(t, ::testing::Not(HasSubstr("萬元")));
      }
    }
    if (c.lang == "zh-TW") {
      EXPECT_EQ(book.sheet("Key Metrics")->cell("A1")->text, "指標");
    }
  }
}

TEST(ExportWorkbook, EnglishVariantLeavesNoChineseInAnyCell) {
  TempDir dir;
  for (const char* gen : {"pv", "wind"}) {
    // Solar and wind show different parameters and labels, and the overrides bring in choice
    // values whose texts need an English form as well. Each run is computed anew because the
    // generation type changes the model.
    const SampleRun run(Json{{"gen_type", gen}, {"rd_method", 0}, {"battery_type", "nmc"}});
    const auto path = dir / (std::string("en_") + gen + ".xlsx");
    export_workbook(run.run(), path, {"en", {}, {}, {}});
    const ReadWorkbook book = read_workbook(path);
    for (const auto& sheet : book.sheets)
      for (const auto& [at, cell] : sheet.cells)
        if (cell.type == ReadCell::Type::Text) {
          EXPECT_FALSE(has_ideograph(cell.text))
              << gen << " " << sheet.name << " row " << at.first << ": " << cell.text;
        }
  }
}

TEST(ExportWorkbook, TextsBeginningWithEqualsAreWrittenAsText) {
  SampleRun run;
  // Two routes into a cell are covered: a parameter value here, and a cell of the cost-of-capital
  // pack on the next line.
  run.params["project_name_en"] = "==HYPERLINK(\"http://x\")";
  run.wacc_pack["sections"][0]["rows"][0]["cells"][1] = "=1+1";
  TempDir dir;
  const auto path = dir / "guard.xlsx";
  export_workbook(run.run(), path, {"bi", {"参数", "WACC计算表"}, {}, {}});
  const ReadWorkbook book = read_workbook(path);
  const auto texts = texts_of(book);
  // The whole run of leading signs becomes a single full-width one: "==HYPERLINK" reads back as
  // "＝HYPERLINK".
  EXPECT_THAT(texts, ::testing::Contains("＝HYPERLINK(\"http://x\")"));
  EXPECT_THAT(texts, ::testing::Contains("＝1+1"));
  for (const auto& t : texts) EXPECT_NE(t.front(), '=') << t;
  for (const auto& s : book.sheets) EXPECT_FALSE(s.has_formula());
  // A text that is nothing but the sign is converted too, while a sign further inside a text, as
  // in "a=b", stays as it is.
  EXPECT_EQ(guard_formula("="), "＝");
  EXPECT_EQ(guard_formula("a=b"), "a=b");
}

// The sheets come in the order of the table list, each comparison from the
// answer under its table's key; the loan-tenor answer alone makes the
// sensitivity sheet, and without it that sheet stays out unless asked for.
TEST(ExportWorkbook, SheetsFollowTheTableListAndComparisonsTheirKeys) {
  SampleRun sample;
  sample.comparisons = testing::sample_comparisons();
  sample.comparisons["sensitivity"] = nullptr;
  // Captures the sample by reference and builds the sheets at each call, so the same lambda shows
  // the effect of every change to the comparisons.
  const auto names = [&] {
    std::vector<std::string> out;
    for (const SheetModel& s : build_workbook_sheets(sample.run())) out.push_back(s.name);
    return out;
  };
  std::vector<std::string> expected;
  for (const schema::TableName& t : schema::TABLE_NAMES) expected.emplace_back(t.sheet_en);
  EXPECT_EQ(names(), expected);

  // With both the sensitivity and the tenor answers null nothing is left for that sheet, so its
  // name goes from the expected list and the others keep their order.
  sample.comparisons["term"] = nullptr;
  std::erase(expected, "Sensitivity");
  EXPECT_EQ(names(), expected);
  try {
    // Asking for the sheet by name turns the silent omission into an error that tells the user the
    // analysis has not been run.
    build_workbook_sheets(sample.run(), {"bi", {"敏感性分析"}, {}, {}});
    FAIL() << "no error";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), "尚未运行敏感性分析");
  }
}

TEST(ExportWorkbook, UnknownTablesAreRefusedBeforeAnythingIsWritten) {
  TempDir dir;
  const auto path = dir / "x.xlsx";
  try {
    // Three of the four names are unknown, the empty one among them. The message lists them
    // sorted, so the empty name comes first and leaves the bare "、" after the colon; the known 损益表
    // is not mentioned.
    export_workbook(pv_run().run(), path, {"bi", {"X表", "损益表", "A表", ""}, {}, {}});
    FAIL() << "no error";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()), "未知表格：、A表、X表");
  }
  // The names are checked before the file is opened, so not even a temporary file appears.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(ExportWorkbook, FailedExportLeavesNoFileAndKeepsAnExistingOne) {
  TempDir dir;
  const auto path = dir / "keep.xlsx";
  { std::ofstream(path) << "old"; }
  // A failure while building (the cost-of-capital pack is missing).
  SampleRun run;
  // Every table is requested below, so the null pack makes the build fail before the old file is
  // replaced.
  run.wacc_pack = nullptr;
  EXPECT_THROW(export_workbook(run.run(), path), InputError);
  EXPECT_EQ(file_content(path), "old");
  // A failure while saving: the target is a folder.
  std::filesystem::create_directory(dir / "folder.xlsx");
  EXPECT_THROW(export_workbook(pv_run().run(), dir / "folder.xlsx", {"bi", {"核心指标"}, {}, {}}),
               InputError);
  // A folder that does not exist.
  try {
    // The parent folder is absent. The kind is checked as well, because callers can tell an
    // operating-system failure from bad input by it.
    export_workbook(pv_run().run(), dir / "missing" / "a.xlsx", {"bi", {"核心指标"}, {}, {}});
    FAIL() << "no error";
  } catch (const InputError& e) {
    EXPECT_EQ(e.kind(), "OSError");
  }
  // Only the two entries made above remain: no temporary file is left over.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
  // Success replaces the old file.
  export_workbook(run.run(), path, {"bi", {"核心指标"}, {}, {}});
  // The run still has no pack. The export succeeds because the one table asked for does not need
  // it.
  EXPECT_THAT(read_workbook(path).sheet_names(), ElementsAre("Key Metrics"));
}

// ---- single sheets ------------------------------------------------------------

const SheetModel& sheet_named(const std::vector<SheetModel>& sheets, std::string_view name) {
  // Returns a reference into the vector, so the vector must be kept in a variable while the sheet
  // is in use. A missing sheet throws, which ends the test with the name in the message.
  for (const auto& s : sheets)
    if (s.name == name) return s;
  throw std::out_of_range(std::string(name));
}

// Row and column count from 0, unlike ReadSheet::cell. Both are checked by at(): a short row or a
// negative index, which becomes a huge size, throws instead of reading past the end.
const CellValue& value_at(const SheetModel& s, int row, int col) {
  return s.rows.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(col)).value;
}

// The data row of a parameter key (column A holds the translated label).
int row_of_label(const SheetModel& s, std::string_view label) {
  // Compares whole texts, so a bilingual label must be given with both of its lines. A missing
  // label gives −1, which fails the comparison with the expected row.
  for (int r = 0; r < s.row_count(); ++r)
    if (auto* t = std::get_if<std::string>(&value_at(s, r, 0)); t && *t == label) return r;
  return -1;
}

TEST(ExportSheets, ParameterSheetFollowsTheFormWithValuesUnitsAndChoicesPerVariant) {
  // Eight keys in no particular order, so the sheet's order must come from the form. They cover a
  // ratio, a yearly amount, two choices (one given as the number 2.0), a price, a market rate, and
  // two keys expected under their raw names.
  Json params = {
      {"storage_ratio", 0.0841}, {"land_comp_annual", 180}, {"gen_type", "pv"},           {"om_mode", 2.0},
      {"zz_unknown", "备注"},    {"dc_mw", 125.0},          {"benchmark_tariff", 0.4015}, {"erp", 0.0423}};
  struct Case {
    std::string lang;
    std::string ratio_label, comp_unit, gen_label, om_label, erp_label, first_group;
    CellValue comp;
  };
  // The yearly compensation of 180 万元 becomes 1800 in thousands and stays an integer, which is why
  // its expected value is an int64 and not a double.
  const Case cases[] = {
      {"bi", "储能配置比例\nStorage Ratio", "万元/年", "光伏 / Solar PV", "外委 / Outsourced",
       "股权风险溢价 ERP\nEquity Risk Premium ERP", "基本情形\nGeneral", std::int64_t{180}},
      {"zh-CN", "储能配置比例", "万元/年", "光伏", "外委", "股权风险溢价 ERP", "基本情形", std::int64_t{180}},
      {"en", "Storage Ratio", "k CNY/yr", "Solar PV", "Outsourced", "Equity Risk Premium ERP", "General",
       std::int64_t{1800}},
      {"zh-TW", "儲能配置比例", "千元/年", "光伏", "外委", "股權風險溢價 ERP", "基本情形",
       std::int64_t{1800}},
  };
  const SampleRun& run = pv_run();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    // Takes the model from the shared run but replaces its parameter set, so the sheet holds
    // exactly the keys above.
    const ExportRun r{run.m, params, run.live, run.wacc_pack};
    const auto sheets = build_workbook_sheets(r, {c.lang, {"参数"}, {}, {}});
    const SheetModel& s = sheets.front();
    // Header, four group titles, eight rows: the form's groups in form order,
    // the market inputs in the cost-of-capital group, unknown keys last by name.
    ASSERT_EQ(s.row_count(), 13);
    EXPECT_GE(s.heights.at(0), 30.0);
    EXPECT_EQ(std::get<std::string>(value_at(s, 1, 0)), c.first_group);
    EXPECT_EQ(s.rows[1][0].style.fill, styles::kSectionFill);
    EXPECT_EQ(row_of_label(s, c.ratio_label), 2);
    // The ratio stays a fraction and the format makes it a percentage: 0.0841 shows as 8.41%.
    EXPECT_EQ(value_at(s, 2, 1), CellValue(0.0841));
    EXPECT_EQ(number_format_code(s.rows[2][1].style), "0.00%");
    EXPECT_EQ(std::get<std::string>(value_at(s, 3, 1)), c.gen_label);
    EXPECT_EQ(value_at(s, 5, 1), CellValue(0.4015));
    EXPECT_EQ(number_format_code(s.rows[5][1].style), "0.0000");  // a price keeps its four decimals
    EXPECT_EQ(std::get<std::string>(value_at(s, 7, 1)), c.om_label);
    EXPECT_EQ(value_at(s, 8, 1), c.comp);
    // The integer value brings a format without decimals; a double would need a different one.
    EXPECT_EQ(number_format_code(s.rows[8][1].style), "#,##0");
    EXPECT_EQ(std::get<std::string>(value_at(s, 8, 2)), c.comp_unit);
    // Row 10 follows the group title in row 9, so the rate sits in its own group although the
    // form's earlier groups hold none of the market inputs.
    EXPECT_EQ(row_of_label(s, c.erp_label), 10);
    EXPECT_EQ(number_format_code(s.rows[10][1].style), "0.00%");
    EXPECT_EQ(std::get<std::string>(value_at(s, 10, 2)), "");  // the figure shows its "%"
    EXPECT_EQ(std::get<std::string>(value_at(s, 11, 0)), "dc_mw");
    EXPECT_EQ(value_at(s, 11, 1), CellValue(125.0));  // not money: never scaled
    EXPECT_EQ(std::get<std::string>(value_at(s, 12, 0)), "zz_unknown");
  }
}

TEST(ExportSheets, KeyMetricsShowDashesForMissingFiguresAndScaleMoneyRows) {
  // A copy, because the shared run must not be changed.
  engine::ModelResult m = pv_run().m;
  m.metrics.project_irr = engine::kNaN;
  m.metrics.project_payback = engine::kNaN;
  const SheetContext ctx = make_context("en", {});
  const SheetModel s = metrics_sheet(m, ctx);
  // The header and 21 metrics; the row numbers used below depend on this order.
  ASSERT_EQ(s.row_count(), 22);
  // NaN in the model becomes a dash as text, so the cell has no number that a reader could add up.
  EXPECT_EQ(std::get<std::string>(value_at(s, 1, 1)), "—");
  EXPECT_EQ(std::get<std::string>(value_at(s, 6, 1)), "—");
  EXPECT_EQ(std::get<std::string>(value_at(s, 4, 0)), "Project NPV (k CNY)");
  // Amounts are scaled first and rounded after. Rounding before the factor of 10 would lose a
  // decimal.
  EXPECT_EQ(std::get<double>(value_at(s, 17, 1)), rounded2(m.p.total_investment * 10));
  EXPECT_EQ(number_format_code(s.rows[17][1].style), "#,##0.00");
  // Percentages are fractions in a percent format; LCOE shows four decimals.
  EXPECT_EQ(std::get<double>(value_at(s, 3, 1)),
            std::stod(schema::fmt_fixed(m.metrics.equity_irr, 4, false)));
  EXPECT_EQ(number_format_code(s.rows[3][1].style), "0.00%");
  EXPECT_EQ(std::get<double>(value_at(s, 8, 1)), std::stod(schema::fmt_fixed(m.metrics.lcoe, 4, false)));
  EXPECT_EQ(number_format_code(s.rows[8][1].style), "#,##0.0000");
  // Pair variants whose figures are thousands of yuan say so in every line.
  const SheetModel pair = metrics_sheet(m, make_context("pair", std::vector<std::string>{"en", "zh"}));
  EXPECT_EQ(std::get<std::string>(value_at(pair, 4, 0)), "Project NPV (k CNY)\n全投资 NPV（千元）");
}

TEST(ExportSheets, KeyMetricsUnitsMatchTheFiguresInPairsLedByAnotherLanguage) {
  const engine::ModelResult& m = pv_run().m;
  // These are the language packs of the web interface, so a change to their unit words can fail
  // this test.
  const auto packs = std::filesystem::path(TREVNA_SOURCE_DIR) / "web" / "i18n";
  // Each pair starts with a language other than Chinese, so amounts are in thousands even where
  // Chinese is the second line.
  const std::vector<std::vector<std::string>> pairs = {{"en", "ru"}, {"ja", "en"}, {"en", "zh"}};
  // Rows (1-based) of amounts and of prices: amounts are thousands, prices stay per unit.
  const int amount_rows[] = {4, 5, 17, 18, 19, 20, 21};
  const int price_rows[] = {8, 14};
  for (const auto& codes : pairs) {
    const SheetContext ctx = make_context("pair", codes, packs);
    ASSERT_EQ(ctx.factor, 10.0) << codes[0];
    std::vector<std::string> ten_thousands = {"万", "萬", "10K"};
    // Adds each language's own word for 万元 to the list of forbidden units, so a unit taken from a
    // pack without scaling is caught in that language too.
    for (const auto& code : codes) ten_thousands.push_back(text_in(code, "万元", packs));
    const SheetModel s = metrics_sheet(m, ctx);
    // Splits a label at its newlines. At the last line find gives npos, which is passed on as the
    // length (the rest of the text) and as the next position, and so ends the loop.
    auto lines_of = [&](int row) {
      std::vector<std::string> lines;
      std::string text = std::get<std::string>(value_at(s, row, 0));
      for (std::size_t at = 0; at != std::string::npos;) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? end : end - at));
        at = end == std::string::npos ? end : end + 1;
      }
      return lines;
    };
    // Thousands of yuan in each language's words.
    const std::vector<std::string> thousands = {"(k CNY)", "（千元）", "(тыс. CNY)", "（千CNY）"};
    for (int row : amount_rows) {
      const auto lines = lines_of(row);
      // Two lines are required before their endings are compared; otherwise a language that lost
      // its line would go unnoticed.
      EXPECT_EQ(lines.size(), 2u) << codes[0] << "+" << codes[1] << " row " << row;
      for (const auto& line : lines) {
        EXPECT_TRUE(std::ranges::any_of(thousands, [&](const auto& k) { return line.ends_with(k); })) << line;
        for (const auto& wan : ten_thousands) EXPECT_EQ(line.find(wan), std::string::npos) << line;
      }
    }
    EXPECT_EQ(std::get<double>(value_at(s, 17, 1)), rounded2(m.p.total_investment * 10));
    // Prices are per unit of energy and are not scaled, so a thousands unit beside them would be
    // wrong by that factor.
    for (int row : price_rows)
      for (const auto& line : lines_of(row)) EXPECT_EQ(line.find("k CNY"), std::string::npos) << line;
  }
}

TEST(ExportSheets, AnnualSheetsScaleOnlyMoneyColumns) {
  const auto& run = pv_run();
  const auto& table_spec =
      *std::ranges::find_if(schema::TABLE_SPECS, [](const auto& t) { return t.name == "销售收入"; });
  const auto extra = schema::build_extra(run.m);
  // The same table is built in three variants, so the scaled figures can be compared with the
  // unscaled ones of the bilingual sheet.
  const SheetModel en = annual_sheet(run.m, extra, table_spec, make_context("en", {}));
  const SheetModel tw = annual_sheet(run.m, extra, table_spec, make_context("zh-TW", {}));
  const SheetModel bi = annual_sheet(run.m, extra, table_spec, make_context("bi", {}));
  // Columns: yr, k, h_plant, h_storage, gen_plant, ..., rev_guaranteed (9).
  EXPECT_EQ(std::get<std::string>(value_at(en, 0, 4)), "Plant Energy Sold (10k kWh)");
  EXPECT_EQ(std::get<std::string>(value_at(en, 0, 9)), "Guaranteed Revenue (k CNY)");
  EXPECT_EQ(std::get<std::string>(value_at(tw, 0, 9)), "保障收入（千元）");
  EXPECT_EQ(std::get<std::string>(value_at(bi, 0, 9)), "保障收入（万元）\nGuaranteed Revenue (10K CNY)");
  const int last = run.m.n;
  // Row 0 is the header, so the last year stands in row n. Year numbers are whole numbers and stay
  // integers in the cell.
  EXPECT_EQ(value_at(en, last, 0), CellValue(std::int64_t{run.m.n}));
  EXPECT_EQ(value_at(en, 1, 1), CellValue(std::int64_t{0}));  // construction year
  // Energy is no money: the figure is equal in both variants even though the unit is worded
  // differently.
  EXPECT_EQ(std::get<double>(value_at(en, last, 4)), std::get<double>(value_at(bi, last, 4)));
  // The tolerance allows for rounding before the comparison: an error of 0.005 in the bilingual
  // figure grows to 0.05 when multiplied by 10.
  EXPECT_NEAR(std::get<double>(value_at(en, last, 9)), 10 * std::get<double>(value_at(bi, last, 9)), 0.1);
  // One frozen row and two frozen columns keep the header, the year and the operating year in
  // view.
  EXPECT_EQ(en.freeze, (std::pair<int, int>{1, 2}));
  EXPECT_EQ(en.widths.at(0), 9.0);
  EXPECT_EQ(en.widths.at(4), 15.0);
  EXPECT_EQ(en.row_count(), run.m.n + 1);
}

TEST(ExportSheets, AnnualSheetsLeaveUndefinedRatiosEmptyAndBandNumbers) {
  const auto& run = pv_run();
  const auto& table_spec =
      *std::ranges::find_if(schema::TABLE_SPECS, [](const auto& t) { return t.name == "还本付息表"; });
  SheetModel s = annual_sheet(run.m, schema::build_extra(run.m), table_spec, make_context("bi", {}));
  // The band, border and number format checks below look at the sheet after this step, the last
  // one applied to a sheet model.
  finish_sheet(s);
  // Column 9 is the DSCR; there is no debt service in the construction year.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(value_at(s, 1, 9)));
  const Cell& year = s.rows[2][0];
  // Bands alternate by row: row 2 has the fill and row 3 has none, while the header keeps its own
  // colour.
  EXPECT_EQ(year.style.fill, styles::kBandFill);
  EXPECT_EQ(year.style.number, NumberFormat::Integer);
  EXPECT_TRUE(year.style.border);
  EXPECT_EQ(s.rows[3][0].style.fill, kNoColor);
  EXPECT_EQ(s.rows[3][2].style.number, NumberFormat::Decimal);
  EXPECT_EQ(s.rows[0][0].style.fill, styles::header().fill);
}

TEST(ExportSheets, YearlyRatesArePercentagesAndCheckColumnsKeepFourDecimals) {
  const auto& run = pv_run();
  const auto extra = schema::build_extra(run.m);
  // Looks a table up by name. The result of the search is dereferenced without a check, so the
  // name has to be in TABLE_SPECS.
  const auto table = [](std::string_view name) -> const schema::TableSpec& {
    return *std::ranges::find_if(schema::TABLE_SPECS, [&](const auto& t) { return t.name == name; });
  };
  // Finds a column's position by its source name, so the checks survive a new column placed before
  // it. For an unknown source it gives the number of columns, and the lookups that follow would be
  // out of range.
  const auto column = [](const schema::TableSpec& t, std::string_view src) {
    return static_cast<int>(std::ranges::find_if(t.cols, [&](const auto& c) { return c.src == src; }) -
                            t.cols.begin());
  };
  const SheetModel dep = annual_sheet(run.m, extra, table("折旧表"), make_context("bi", {}));
  const int rate = column(table("折旧表"), "dep_rate");
  // Row 2 is the year after the construction year, the first in which depreciation is expected at
  // the model's rate.
  EXPECT_EQ(std::get<double>(value_at(dep, 2, rate)), std::stod(schema::fmt_fixed(run.m.dep_rate, 4, false)));
  EXPECT_EQ(number_format_code(dep.rows[2][static_cast<std::size_t>(rate)].style), "0.00%");
  const SheetModel balance = annual_sheet(run.m, extra, table("资产负债表"), make_context("bi", {}));
  // With two decimals an imbalance of 0.0004 would show as 0.00; four decimals leave it visible.
  EXPECT_EQ(number_format_code(
                balance.rows[2][static_cast<std::size_t>(column(table("资产负债表"), "bs_check"))].style),
            "#,##0.0000");
}

TEST(ExportSheets, StructuredTablesKeepTheirLayout) {
  // Kept in a variable because the references taken below point into it.
  const auto sheets = build_workbook_sheets(
      pv_run().run(), {"en", {"术语表", "决策信息模版", "LCOE计算表", "WACC计算表"}, {}, {}});
  const SheetModel& glossary = sheet_named(sheets, "Glossary");
  EXPECT_EQ(std::get<std::string>(value_at(glossary, 0, 0)), "Glossary");
  // An empty row separates the glossary's title from its header, which puts the first term in row
  // 3.
  EXPECT_TRUE(glossary.rows[1].empty());
  EXPECT_EQ(std::get<std::string>(value_at(glossary, 2, 0)), "Term");
  EXPECT_EQ(glossary.rows[3][0].style.v, VAlign::Top);

  const SheetModel& decision = sheet_named(sheets, "Decision Template");
  EXPECT_FALSE(decision.merges.empty());
  EXPECT_EQ(decision.freeze, std::nullopt);
  EXPECT_EQ(decision.rows[0][0].style.fill, styles::banner().fill);
  // Searches all cells for the label with a plain "&", so an HTML reference left in the text would
  // fail without tying the test to a row.
  bool entity_decoded = false;
  for (const auto& row : decision.rows)
    for (const auto& c : row)
      if (auto* t = std::get_if<std::string>(&c.value)) entity_decoded |= *t == "Avg O&M Cost (CNY/kW)";
  EXPECT_TRUE(entity_decoded);

  const SheetModel& lcoe = sheet_named(sheets, "LCOE Calculation");
  EXPECT_EQ(lcoe.freeze, (std::pair<int, int>{1, 0}));
  // The builder's figures are numbers shown as the builder wrote them.
  EXPECT_TRUE(std::holds_alternative<double>(value_at(lcoe, 8, 1)));
  EXPECT_EQ(number_format_code(lcoe.rows[8][1].style), "0.0000");
  EXPECT_TRUE(std::holds_alternative<double>(value_at(lcoe, 1, 1)));
  EXPECT_TRUE(number_format_code(lcoe.rows[1][1].style).starts_with("#,##0."));
  EXPECT_EQ(std::get<std::string>(value_at(lcoe, 1, 2)), "k CNY");
  // Both LCOE figures, each named for what it holds; the card's is the last row.
  EXPECT_EQ(std::get<std::string>(value_at(lcoe, 8, 0)), "LCOE (excl. local levy)");
  EXPECT_EQ(std::get<std::string>(value_at(lcoe, 10, 0)), "LCOE (incl. local levy)");
  EXPECT_TRUE(lcoe.rows[11].empty());  // one empty row before the footer
  // The footer follows the empty row, in italics, and states the operating period in the variant's
  // language.
  EXPECT_THAT(std::get<std::string>(value_at(lcoe, 12, 0)), HasSubstr("Operating period 25 years"));
  EXPECT_EQ(lcoe.rows[12][0].style.italic, true);

  const SheetModel& wacc = sheet_named(sheets, "WACC Calculation");
  // The three sections have different widths, so each merge ends at its own section's last column
  // and not at the widest one's.
  ASSERT_GE(wacc.merges.size(), 3u);
  EXPECT_EQ(wacc.merges[0].last_col, 3);  // A..D for four columns
  EXPECT_EQ(wacc.merges[2].last_col, 5);  // A..F for the six-column grid
  EXPECT_EQ(wacc.rows[0][0].style.fill, styles::kSectionTitleFill);
  EXPECT_EQ(std::get<std::string>(value_at(wacc, 2, 0)), "Item");
  EXPECT_EQ(wacc.rows[2][0].style.fill, styles::header().fill);
  EXPECT_EQ(value_at(wacc, 3, 1), CellValue(30.0));  // "30.00" with the unit "%" beside it
  EXPECT_EQ(number_format_code(wacc.rows[3][1].style), "0.00");
  // Item names and notes fit their columns: no cut "Equity S…".
  EXPECT_GE(wacc.widths.at(0), text_width("Equity Share E/V") + kCellPadding);
}

// The decision, LCOE and glossary sheets write their words in each language
// of the variant and their units from the descriptors: money in thousands
// names its currency, a pair of languages reads its labels from the packs.
TEST(ExportSheets, StructuredTablesWriteTheirWordsAndUnitsInTheVariant) {
  const auto packs = std::filesystem::path(TREVNA_SOURCE_DIR) / "web" / "i18n";
  const PackTable& ru = pack_table(packs, "ru");
  const PackTable& en = pack_table(packs, "en");
  // Thousands of yuan as a pack writes them.
  const auto thousands = [&](std::string_view code) {
    // Works on a copy of the pack's pattern, which has a placeholder for the currency. The 5 is
    // the length of "{ccy}". A pack without this entry throws at the lookup.
    std::string pattern = pack_table(packs, code).at("千{ccy}");
    return pattern.replace(pattern.find("{ccy}"), 5, "CNY");
  };
  struct Case {
    std::string lang;
    std::vector<std::string> langs;
    double factor;
    std::string amount_unit, module, estimate_start;
  };
  // The expected texts of the Russian and English pair are taken from the packs, so a better
  // translation does not break the test; the other variants are spelled out.
  const Case cases[] = {
      {"bi", {}, 1.0, "万元\n10K CNY", "光伏组件\nPV Modules", "测算总投资 —— 当收益率为 "},
      {"zh-CN", {}, 1.0, "万元", "光伏组件", "测算总投资"},
      {"en", {}, 10.0, "k CNY", "PV Modules", "Estimated total investment"},
      {"zh-TW", {}, 10.0, "千元", "光伏組件", "測算總投資"},
      {"pair",
       {"ru", "en"},
       10.0,
       thousands("ru") + "\n" + thousands("en"),
       ru.at("光伏组件") + "\n" + en.at("光伏组件"),
       ru.at("测算总投资 —— 当收益率为 {irr} ，总投资为 {amount} {unit}").substr(0, 20)},
  };
  const engine::ModelResult& m = pv_run().m;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang);
    const auto sheets = build_workbook_sheets(
        pv_run().run(), {c.lang, {"术语表", "决策信息模版", "LCOE计算表"}, c.langs, packs});
    const SheetModel& lcoe = sheet_named(sheets, "LCOE Calculation");
    EXPECT_EQ(std::get<std::string>(value_at(lcoe, 1, 2)), c.amount_unit);
    // The builder's figure comes from a rounded text, hence the tolerance.
    EXPECT_NEAR(std::get<double>(value_at(lcoe, 1, 1)), m.p.total_investment * c.factor, 0.05);
    const SheetModel& decision = sheet_named(sheets, "Decision Template");
    // The decision sheet is searched by text, since its rows have no fixed numbers here. If a text
    // occurs more than once the last row wins.
    int module_row = -1, estimate_row = -1;
    for (int r = 0; r < decision.row_count(); ++r) {
      const auto& row = decision.rows[static_cast<std::size_t>(r)];
      // Gives an empty string for a column past the end of a short row and for a cell that holds
      // no text, so the search can run over section rows and figures alike.
      const auto text = [&](std::size_t col) {
        const auto* t = col < row.size() ? std::get_if<std::string>(&row[col].value) : nullptr;
        return t ? *t : std::string();
      };
      // The sentence goes on with figures that depend on the model, so its opening is compared and
      // not the whole. The comparison is by bytes, so a prefix cut inside a Cyrillic letter still
      // matches.
      if (text(0).starts_with(c.estimate_start)) estimate_row = r;
      if (text(1) == c.module) module_row = r;
    }
    // Stops here if a row was not found; −1 must not reach the lookup below.
    ASSERT_GE(module_row, 0) << c.module;
    ASSERT_GE(estimate_row, 0) << c.estimate_start;
    // The product is 10000 万元, so 10000 is expected with factor 1 and 100000 with factor 10.
    EXPECT_EQ(std::get<double>(value_at(decision, module_row, 3)), 0.8 * 125 * 100 * c.factor);
    // No money unit is a bare "k": each names its currency.
    for (const SheetModel* sheet : {&lcoe, &decision, &sheet_named(sheets, "Glossary")})
      for (const auto& row : sheet->rows)
        for (const auto& cell : row)
          if (const auto* t = std::get_if<std::string>(&cell.value)) {
            EXPECT_THAT(*t, ::testing::Not(HasSubstr("(k)")));
            EXPECT_THAT(*t, ::testing::Not(HasSubstr("（k）")));
            EXPECT_THAT(*t, ::testing::Not(HasSubstr("k ·")));
          }
  }
}

TEST(ExportSheets, BuilderTextsBecomeFiguresOnlyWhenWholeNumbers) {
  // One row with eight kinds of text: five that read as figures and three that must stay text.
  const Json table = {{"type", "def"},
                      {"cols", Json::array({"a", "b", "c", "d", "e", "f", "g", "h"})},
                      {"rows", Json::array({{{"cells", Json::array({"1,234.50", "−3.2", "11.65%", "2026",
                                                                    "11.10% ★", "1,23", "—", "8.41 %"})}}})}};
  const SheetModel s = structured_sheet("T", table, make_context("zh-CN", {}));
  // The separator and the decimals move from the text into the number format, so the cell still
  // shows 1,234.50.
  EXPECT_EQ(value_at(s, 1, 0), CellValue(1234.5));
  EXPECT_EQ(number_format_code(s.rows[1][0].style), "#,##0.00");
  // The minus here is the typographic sign, not the ASCII hyphen; both the sign and the value must
  // survive.
  EXPECT_EQ(value_at(s, 1, 1), CellValue(-3.2));
  // A percentage is divided by 100 and gets a percent format. The division is not exact in binary,
  // hence the tiny tolerance.
  EXPECT_NEAR(std::get<double>(value_at(s, 1, 2)), 0.1165, 1e-15);
  EXPECT_EQ(number_format_code(s.rows[1][2].style), "0.00%");
  EXPECT_EQ(value_at(s, 1, 3), CellValue(2026.0));
  EXPECT_EQ(number_format_code(s.rows[1][3].style), "0");  // a year keeps no separator
  // Anything after the figure keeps the cell a text, so the star in the sensitivity grid is not
  // lost.
  EXPECT_EQ(value_at(s, 1, 4), CellValue(std::string("11.10% ★")));
  // A comma not followed by three digits is no thousands separator; reading this as 123 would
  // change the value.
  EXPECT_EQ(value_at(s, 1, 5), CellValue(std::string("1,23")));
  EXPECT_EQ(value_at(s, 1, 6), CellValue(std::string("—")));
  // A space before the sign is accepted.
  EXPECT_NEAR(std::get<double>(value_at(s, 1, 7)), 0.0841, 1e-15);
}

TEST(ExportSheets, PlainTablesMergeSectionRows) {
  const Json table = {
      {"type", "def"},
      {"cols", Json::array({"项目", "数值", "单位"})},
      {"rows", Json::array({{{"section", "小计"}}, {{"cells", Json::array({"a", "1", "%"})}}})}};
  const SheetModel s = structured_sheet("T", table, make_context("en", {}));
  ASSERT_EQ(s.merges.size(), 1u);
  // The section title spans all three columns, 0 to 2, although its row has no cells of its own.
  EXPECT_EQ(s.merges[0].last_col, 2);
  EXPECT_EQ(std::get<std::string>(value_at(s, 1, 0)), "Subtotal");
  EXPECT_TRUE(s.rows[1][0].style.bold);
  EXPECT_EQ(s.widths.at(2), 10.0);
}

}  // namespace
}  // namespace trevna::xport

namespace trevna::xport {
namespace {

// Each line of a text, in order.
std::vector<std::string> lines(const std::string& text) {
  // getline drops the newline and yields nothing for an empty text, so the number of entries is
  // the number of lines to compare.
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Every variant and pair, in yuan and in dollars at 7.2 yuan each: the money
// headers name currency and scale in every line, and each money figure is the
// model's 万元 figure × rate × 10000 / scale.
TEST(ExportMoney, EveryVariantNamesCurrencyAndScaleAndConvertsAtTheRate) {
  struct Case {
    std::string lang;
    std::vector<std::string> langs;
    std::string ccy;
    double scale;
    std::vector<std::string> npv;   // the Key Metrics NPV label, line by line
    std::vector<std::string> tail;  // each line's unit, as every amount's header ends
  };
  // The scale is in yuan or dollars: 1e4 where the first language is simplified Chinese or the
  // variant is bilingual, 1e3 elsewhere. The currency changes the unit's name and the rate, never
  // the scale.
  const Case cases[] = {
      {"bi", {}, "CNY", 1e4, {"全投资 NPV（万元）", "Project NPV (10K CNY)"}, {"（万元）", " (10K CNY)"}},
      {"bi", {}, "USD", 1e4, {"全投资 NPV（万美元）", "Project NPV (10K USD)"}, {"（万美元）", " (10K USD)"}},
      {"zh-CN", {}, "CNY", 1e4, {"全投资 NPV（万元）"}, {"（万元）"}},
      {"zh-CN", {}, "USD", 1e4, {"全投资 NPV（万美元）"}, {"（万美元）"}},
      {"en", {}, "CNY", 1e3, {"Project NPV (k CNY)"}, {" (k CNY)"}},
      {"en", {}, "USD", 1e3, {"Project NPV (k USD)"}, {" (k USD)"}},
      {"zh-TW", {}, "CNY", 1e3, {"全投資 NPV（千元）"}, {"（千元）"}},
      {"zh-TW", {}, "USD", 1e3, {"全投資 NPV（千美元）"}, {"（千美元）"}},
      {"pair",
       {"en", "zh"},
       "USD",
       1e3,
       {"Project NPV (k USD)", "全投资 NPV（千美元）"},
       {" (k USD)", "（千美元）"}},
      {"pair",
       {"zh", "en"},
       "CNY",
       1e4,
       {"全投资 NPV（万元）", "Project NPV (10K CNY)"},
       {"（万元）", " (10K CNY)"}},
      {"pair",
       {"ru", "en"},
       "USD",
       1e3,
       {"NPV проекта (тыс. USD)", "Project NPV (k USD)"},
       {" (тыс. USD)", " (k USD)"}},
      {"pair",
       {"ja", "en"},
       "CNY",
       1e3,
       {"プロジェクト NPV（千CNY）", "Project NPV (k CNY)"},
       {"（千CNY）", " (k CNY)"}},
  };
  const auto packs = std::filesystem::path(TREVNA_SOURCE_DIR) / "web" / "i18n";
  const auto& run = pv_run();
  const auto& income = *std::ranges::find(schema::TABLE_SPECS, "损益表", &schema::TableSpec::name);
  const auto extra = schema::build_extra(run.m);
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lang + " " + ::testing::PrintToString(c.langs) + " " + c.ccy);
    // The rate is dollars per yuan, the inverse of 7.2 yuan per dollar.
    const double rate = c.ccy == "USD" ? 1 / 7.2 : 1.0;
    ExportOptions options{c.lang, {"核心指标", "损益表"}, c.langs, packs};
    options.ccy = c.ccy;
    options.rate = rate;
    // One name for all cases: each export replaces the previous workbook, so a failed replacement
    // would show up as the last case's headers.
    const auto path = dir / "book.xlsx";
    export_workbook(run.run(), path, options);
    const ReadWorkbook book = read_workbook(path);
    const ReadSheet& metrics = *book.sheet("Key Metrics");
    EXPECT_EQ(lines(metrics.cell("A5")->text), c.npv);
    // In thousands of dollars the factor is 1 / 7.2 × 10000 / 1000 ≈ 1.389; in 万元 it is 1, so the
    // model's figure passes unchanged.
    const double factor = rate * 1e4 / c.scale;  // from 万元 to the workbook's money
    // Scaled first and rounded once, then compared exactly.
    EXPECT_EQ(metrics.cell("B5")->number, rounded2(run.m.metrics.project_npv * factor));
    EXPECT_EQ(metrics.cell("B18")->number, rounded2(run.m.p.total_investment * factor));
    EXPECT_NEAR(metrics.cell("B9")->number, run.m.metrics.lcoe * rate, 5e-5);  // a price: no scale
    // Every money column of the income statement: its header and year 3's figure.
    const ReadSheet& sheet = *book.sheet("Income Statement");
    for (std::size_t col = 0; col < income.cols.size(); ++col) {
      const auto& column = income.cols[col];
      // Year numbers and other columns that hold no money are skipped, since they carry neither
      // currency nor scale.
      if (!schema::is_money_column(column.src)) continue;
      const auto head = lines(sheet.cell(1, static_cast<int>(col) + 1)->text);
      // The line counts must match first, because the loop below indexes both lists together.
      ASSERT_EQ(head.size(), c.tail.size()) << column.title;
      for (std::size_t i = 0; i < head.size(); ++i) EXPECT_TRUE(head[i].ends_with(c.tail[i])) << head[i];
      // Index 3 counts years from 0. With the header in row 1, index 0 stands in row 2 and index 3
      // in row 5, the row read below.
      const double yuan = schema::resolve_value(run.m, extra, column.src, 3);
      EXPECT_NEAR(sheet.cell(5, static_cast<int>(col) + 1)->number, yuan * factor, 0.005) << column.title;
    }
  }
}

// No amount without its currency, no second "%" after a percentage, no "¥",
// in the sheets of figures of any variant, for solar and for wind; a wind
// project's sheets say nothing of DC, Wp or DC/AC.
TEST(ExportMoney, NoBareThousandsNoDoublePercentNoYenSignAndNoModuleWordsForWind) {
  const auto packs = std::filesystem::path(TREVNA_SOURCE_DIR) / "web" / "i18n";
  const std::vector<std::pair<std::string, std::vector<std::string>>> variants = {
      {"bi", {}}, {"en", {}}, {"zh-CN", {}}, {"zh-TW", {}}, {"pair", {"en", "zh"}}, {"pair", {"zh", "ru"}}};
  // The sheets another part of the export writes (decision, LCOE, glossary, cost of capital).
  const std::set<std::string> others = {"Glossary", "Decision Template", "LCOE Calculation",
                                        "WACC Calculation"};
  for (const char* gen : {"pv", "wind"}) {
    SampleRun sample(Json{{"gen_type", gen}});
    // With comparisons set, the scenario, sensitivity, risk and case sheets are built and searched
    // too.
    sample.comparisons = testing::sample_comparisons();
    for (const auto& [lang, langs] : variants) {
      SCOPED_TRACE(std::string(gen) + " " + lang);
      // An empty table list asks for every sheet that has data.
      for (const SheetModel& s : build_workbook_sheets(sample.run(), {lang, {}, langs, packs})) {
        if (others.contains(s.name)) continue;
        for (const auto& row : s.rows)
          for (std::size_t c = 0; c < row.size(); ++c) {
            const auto* text = std::get_if<std::string>(&row[c].value);
            if (!text) continue;
            EXPECT_EQ(text->find("(k)"), std::string::npos) << s.name << ": " << *text;
            EXPECT_EQ(text->find("（k）"), std::string::npos) << s.name << ": " << *text;
            // Catches a yearly or per-unit amount that lost its currency, such as "k/yr" where "k
            // CNY/yr" is meant.
            EXPECT_EQ(text->find("k/"), std::string::npos) << s.name << ": " << *text;
            EXPECT_EQ(text->find("¥"), std::string::npos) << s.name << ": " << *text;
            // The unit stands to the right of its figure. The first column has no left neighbour,
            // so c > 0 must be tested before c − 1 is used.
            if (c > 0 && row[c - 1].style.number == NumberFormat::Percent) {
              EXPECT_FALSE(text->starts_with("%")) << s.name << ": " << *text;
            }
            if (std::string_view(gen) == "wind") {
              // "IDC" contains "DC", so it is taken out before the search; otherwise every mention
              // of it would count as a solar term.
              const std::string words = base::replace_all(*text, "IDC", "");  // interest during construction
              for (const char* word : {"DC", "Wp", "直流", "交流"})
                EXPECT_EQ(words.find(word), std::string::npos) << s.name << ": " << *text;
            }
          }
      }
    }
  }
}

}  // namespace
}  // namespace trevna::xport
