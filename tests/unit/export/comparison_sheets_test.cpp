#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "export/sheets.h"

namespace trevna::xport {
namespace {

// The first row from `from` on whose column A text begins with `head`.
int row_starting(const SheetModel& s, std::string_view head, int from = 0) {
  // Empty rows are skipped because the test below reads cell 0 directly. A prefix is enough to
  // match, so the first of several rows sharing a beginning wins.
  for (int r = from; r < s.row_count(); ++r) {
    const auto& row = s.rows[static_cast<std::size_t>(r)];
    if (row.empty()) continue;
    if (const auto* text = std::get_if<std::string>(&row[0].value); text && text->starts_with(head)) return r;
  }
  // The failure is recorded without stopping the test, so the caller goes on with row 0 and may
  // report further mismatches after this one.
  ADD_FAILURE() << "no row begins with " << head;
  return 0;
}

// A cell outside the model throws through at(). A cell that holds no double, such as text or a
// whole-number year, gives -1e300, which no expected figure equals, so the comparison fails.
double figure(const SheetModel& s, int row, int col) {
  const CellValue& v = s.rows.at(static_cast<std::size_t>(row)).at(static_cast<std::size_t>(col)).value;
  const double* x = std::get_if<double>(&v);
  return x ? *x : -1e300;
}

std::string text(const SheetModel& s, int row, int col) {
  const auto& cells = s.rows.at(static_cast<std::size_t>(row));
  if (static_cast<std::size_t>(col) >= cells.size()) return {};
  const std::string* t = std::get_if<std::string>(&cells[static_cast<std::size_t>(col)].value);
  return t ? *t : std::string();
}

// The English workbook shows money in thousands of yuan: ten times the
// answers' figures in 万元; rates and ratios stay as they are.
TEST(ComparisonSheets, CasesShowEachCaseAndItsDifferenceToTheFirstInTheWorkbooksMoney) {
  const SheetContext ctx = make_context("en", {});
  ASSERT_EQ(ctx.factor, 10.0);
  const Json answer = {
      {"names", {"Base", "Low rate", "High rate"}},
      {"inputs", {{{"key", "land_tax"}, {"values", {"12", "12", "15.5"}}}}},
      {"metrics",
       {{{"key", "project_npv"}, {"values", {1200.5, 1300.0, 1100.25}}},
        {{"key", "project_irr"}, {"values", {0.08, 0.085, 0.075}}}}},
      {"cashflows",
       {{{"yr", {0, 1}}, {"cf_project", {-5000.0, 420.0}}, {"cf_equity", {-1500.0, 200.0}}},
        {{"yr", {0, 1}}, {"cf_project", {-5000.0, 450.0}}, {"cf_equity", {-1500.0, 230.0}}},
        {{"yr", {0, 1}}, {"cf_project", {-5000.0, 390.0}}, {"cf_equity", {-1500.0, 170.0}}}}}};
  const SheetModel s = cases_sheet(answer, ctx);
  // Column B the first case; then C, E the others, each followed by its difference to the first.
  struct Case {
    std::string_view row;
    double first, second, second_diff, third, third_diff;
  };
  const int flows = row_starting(s, "Project net cash flow (k CNY)");
  ASSERT_EQ(std::get<std::int64_t>(s.rows.at(static_cast<std::size_t>(flows) + 3)[0].value), 1);
  for (const auto& [row, first, second, second_diff, third, third_diff] : {
           Case{"Project NPV (k CNY)", 12005, 13000, 995, 11002.5, -1002.5},
           Case{"Project IRR", 0.08, 0.085, 0.085 - 0.08, 0.075, 0.075 - 0.08},
       }) {
    const int r = row_starting(s, row);
    EXPECT_EQ(figure(s, r, 1), first) << row;
    EXPECT_EQ(figure(s, r, 2), second) << row;
    EXPECT_EQ(figure(s, r, 3), second_diff) << row;
    EXPECT_EQ(figure(s, r, 4), third) << row;
    EXPECT_EQ(figure(s, r, 5), third_diff) << row;
  }
  // Year 1 of the project cash flows, below the section's head row and year 0.
  EXPECT_EQ(figure(s, flows + 3, 1), 4200);
  EXPECT_EQ(figure(s, flows + 3, 2), 4500);
  EXPECT_EQ(figure(s, flows + 3, 3), 300);
  EXPECT_EQ(figure(s, flows + 3, 5), -300);
  // An input in 万元 per year: the cases' values in their columns.
  const int land = row_starting(s, field_label("land_tax", ctx));
  EXPECT_EQ(figure(s, land, 1), 120);
  EXPECT_EQ(figure(s, land, 2), 120);
  EXPECT_EQ(figure(s, land, 4), 155);
}

TEST(ComparisonSheets, RiskStatisticsAndMoneyInputsInTheWorkbooksMoney) {
  const SheetContext ctx = make_context("en", {});
  const Json answer = {{"runs", 100},
                       {"seed", 3},
                       {"inputs",
                        {{{"key", "land_tax"}, {"dist", "normal"}, {"mean", 12.5}, {"sd", 1.5}},
                         {{"key", "actual_gen_hours"}, {"dist", "normal"}, {"mean", 1542}, {"sd", 40}}}},
                       {"metrics",
                        {{{"metric", "project_npv"},
                          {"base", 800.0},
                          {"mean", 790.5},
                          {"std", 60.0},
                          {"p10", 880.0},
                          {"p50", 795.0},
                          {"p90", 700.0},
                          {"p99", 650.0},
                          {"count", 100},
                          {"missing", 0},
                          {"lender_case", "p90"}},
                         {{"metric", "lcoe"},
                          {"base", 0.30},
                          {"p10", 0.33},
                          {"p90", 0.28},
                          {"count", 100},
                          {"missing", 0},
                          {"lender_case", "p10"}},
                         {{"metric", "project_irr"},
                          {"base", 0.08},
                          {"mean", 0.079},
                          {"std", 0.004},
                          {"p10", 0.084},
                          {"p50", 0.0795},
                          {"p90", 0.074},
                          {"p99", 0.07},
                          {"count", 100},
                          {"missing", 0}}}}};
  const SheetModel s = risk_sheet(answer, ctx);
  const int land = row_starting(s, field_label("land_tax", ctx));
  EXPECT_EQ(figure(s, land, 3), 125);  // mean and spread of a money input
  EXPECT_EQ(figure(s, land, 4), 15);
  const int hours = row_starting(s, field_label("actual_gen_hours", ctx));
  EXPECT_EQ(figure(s, hours, 3), 1542);
  const int npv = row_starting(s, "Project NPV (k CNY)");
  const double money[] = {8000, 7905, 600, 8800, 7950, 7000, 6500};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(figure(s, npv, 1 + i), money[i]) << i;
  const int irr = row_starting(s, "Project IRR");
  EXPECT_EQ(figure(s, irr, 1), 0.08);
  EXPECT_EQ(figure(s, irr, 5), 0.0795);
  // The lender's case: the low value of a return, the high value of a cost.
  EXPECT_EQ(text(s, npv, 10), "P90");
  EXPECT_EQ(text(s, row_starting(s, "LCOE"), 10), "P10");
  EXPECT_EQ(text(s, row_starting(s, "Statistics") + 1, 10), "Lender's case");
  const std::string note = text(s, row_starting(s, "Px:"), 0);
  EXPECT_NE(note.find("P10 (the high value) for the LCOE"), std::string::npos) << note;
}

// Risk and case answers come in the display currency they were run in, each
// figure's unit named: the workbook takes them to its own currency and scale.
TEST(ComparisonSheets, AnswersInTheirDisplayCurrencyComeInTheWorkbooksCurrency) {
  const Json usd_wan = {{"unit", "money"}, {"ccy", "USD"}, {"scale", 10000}};
  const Json usd_price = {{"unit", "price/kWh"}, {"ccy", "USD"}};
  const Json ccy = {{"code", "USD"}, {"rate", 0.138889}, {"fx", {{"wanted", "USD"}, {"yuan_per", 7.2}}}};
  const auto stats = [](const char* metric, double base, const Json& unit) {
    return Json{{"metric", metric}, {"base", base}, {"mean", base}, {"std", 0.0},
                {"p10", base},      {"p50", base},  {"p90", base},  {"p99", base},
                {"count", 1},       {"missing", 0}, {"unit", unit}};
  };
  const Json risk = {{"runs", 1},
                     {"ccy", ccy},
                     {"metrics", {stats("project_npv", 100.0, usd_wan), stats("lcoe", 0.04, usd_price)}}};
  const Json cases = {{"names", {"A", "B"}},
                      {"ccy", ccy},
                      {"unit", usd_wan},
                      {"metrics", {{{"key", "project_npv"}, {"values", {100.0, 150.0}}, {"unit", usd_wan}}}},
                      {"cashflows",
                       {{{"yr", {1}}, {"cf_project", {-20.0}}, {"cf_equity", {5.0}}},
                        {{"yr", {1}}, {"cf_project", {-10.0}}, {"cf_equity", {5.0}}}}}};
  struct Case {
    std::string lang, ccy;
    double rate;
    std::string npv_head, lcoe_head;
    double npv, lcoe;  // 100 万 USD and 0.04 USD/kWh, as the workbook shows them
  };
  const Case table[] = {
      {"en", "USD", 1 / 7.2, "Project NPV (k USD)", "LCOE (USD/kWh)", 1000, 0.04},
      {"zh-CN", "USD", 1 / 7.2, "全投资 NPV（万美元）", "LCOE（美元/kWh）", 100, 0.04},
      {"en", "CNY", 1.0, "Project NPV (k CNY)", "LCOE (CNY/kWh)", 7200, 0.288},
      {"zh-CN", "CNY", 1.0, "全投资 NPV（万元）", "LCOE（元/kWh）", 720, 0.288},
  };
  for (const auto& c : table) {
    SCOPED_TRACE(c.lang + " " + c.ccy);
    const SheetContext ctx = make_context(c.lang, {}, {}, c.ccy, c.rate);
    const SheetModel r = risk_sheet(risk, ctx);
    const int npv = row_starting(r, c.npv_head);
    EXPECT_NEAR(figure(r, npv, 1), c.npv, 1e-9 * c.npv);
    EXPECT_NEAR(figure(r, row_starting(r, c.lcoe_head), 1), c.lcoe, 1e-12);
    const SheetModel k = cases_sheet(cases, ctx);
    const int row = row_starting(k, c.npv_head);
    EXPECT_NEAR(figure(k, row, 2), 1.5 * c.npv, 1e-9 * c.npv);
    EXPECT_NEAR(figure(k, row, 3), 0.5 * c.npv, 1e-9 * c.npv);  // the difference to the first case
    // Year 1 of the project cash flow: −20 万 USD.
    const int flows = row_starting(k, c.lang == "en" ? "Project net cash flow" : "全投资净现金流");
    EXPECT_NEAR(figure(k, flows + 2, 1), -0.2 * c.npv, 1e-9 * c.npv);
  }
}

TEST(ComparisonSheets, ScenarioNpvsInTheWorkbooksMoneyAndRatesAsTheyAre) {
  const SheetContext ctx = make_context("en", {});
  const Json rows = Json::array({{{"name", "基准"},
                                  {"name_en", "Base"},
                                  {"project_irr", 0.08},
                                  {"equity_irr", 0.11},
                                  {"project_npv", 1234.5},
                                  {"equity_npv", -56.25},
                                  {"lcoe", 0.2921},
                                  {"min_dscr", 1.31},
                                  {"project_payback", 9.5}}});
  const SheetModel s = scenario_sheet(rows, ctx);
  // Columns B to H of the single scenario's row. Only the two NPVs are multiplied by ten, so
  // 1234.5 becomes 12345; the levelised cost stays 0.2921 along with the rates, the ratio and the
  // payback years.
  const double expected[] = {0.08, 0.11, 12345, -562.5, 0.2921, 1.31, 9.5};
  for (int c = 0; c < 7; ++c) EXPECT_EQ(figure(s, 1, 1 + c), expected[c]) << c;
}

}  // namespace
}  // namespace trevna::xport
