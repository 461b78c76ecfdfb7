#include "schema/report_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <set>
#include <stdexcept>

#include "schema/dictionary.h"
#include "schema/format.h"
#include "schema/report_series.h"
#include "schema/table_names.h"

namespace trevna::schema {
namespace {

using engine::ModelResult;

// The static local is computed on the first call and then shared by the tests that use the default
// inputs. It is const so that one test cannot change what another sees.
const ModelResult& default_run() {
  static const ModelResult m = engine::compute(Json::object());
  return m;
}

const engine::Series& extra_series(const ExtraSeries& extra, std::string_view name) {
  const engine::Series* s = find_extra(extra, name);
  // Throwing turns a missing series into a test failure that carries its name, where dereferencing
  // the null pointer would crash the whole run.
  if (!s) throw std::out_of_range(std::string(name));
  return *s;
}

TEST(ReportTables, DefinitionsHaveTheirColumnsInOrder) {
  const std::vector<std::size_t> sizes{16, 16, 16, 13, 19, 9, 17, 17, 14, 7, 7, 9};
  ASSERT_EQ(TABLE_SPECS.size(), sizes.size());
  std::size_t total = 0;
  const std::set<std::string_view> untranslated{"EBIT", "增值税净额",   "电芯更换投资", "CFADS",
                                                "DSCR", "电站等效小时", "储能等效小时", "电站上网电量(万kWh)",
                                                "DSRA"};
  std::set<std::string_view> seen_untranslated;
  for (std::size_t t = 0; t < sizes.size(); ++t) {
    const auto& table_spec = TABLE_SPECS[t];
    EXPECT_EQ(table_spec.cols.size(), sizes[t]) << table_spec.name;
    EXPECT_EQ(SERIES_NAMES[t], table_spec.name);
    EXPECT_FALSE(en(table_spec.name).empty()) << table_spec.name;
    ASSERT_GE(table_spec.cols.size(), 2u);
    EXPECT_EQ(table_spec.cols[0].src, "yr");
    EXPECT_EQ(table_spec.cols[1].src, "k");
    EXPECT_EQ(table_spec.cols[1].kind, "op");
    total += table_spec.cols.size();
    for (const auto& c : table_spec.cols) {
      if (untranslated.contains(c.title)) {
        seen_untranslated.insert(c.title);
        EXPECT_EQ(en(c.title), "");
      } else {
        EXPECT_FALSE(en(c.title).empty()) << c.title;
      }
    }
  }
  EXPECT_EQ(total, 160u);
  EXPECT_EQ(seen_untranslated, untranslated);
}

TEST(ReportTables, AllTableNamesAppendTheStructuredTables) {
  ASSERT_EQ(ALL_TABLE_NAMES.size(), 16u);
  EXPECT_EQ(ALL_TABLE_NAMES[0], "损益表");
  EXPECT_EQ(ALL_TABLE_NAMES[11], "财务计划");
  EXPECT_EQ(ALL_TABLE_NAMES[12], "术语表");
  EXPECT_EQ(ALL_TABLE_NAMES[15], "WACC计算表");
  EXPECT_EQ(table_name_en("术语表"), "Glossary");
  EXPECT_EQ(table_name_en("决策信息模版"), "Decision Template");
  EXPECT_EQ(table_name_en("LCOE计算表"), "LCOE Calculation");
  EXPECT_EQ(table_name_en("WACC计算表"), "WACC Calculation");

  const Json list = Json::parse(write_json(write_table_list));
  ASSERT_EQ(list.size(), 16u);
  EXPECT_EQ(list[4]["cols_en"][10], "  of which: Subsidy Revenue");
  EXPECT_EQ(list[3]["cols_en"][9], "");
  EXPECT_EQ(list[13], (Json{{"name", "决策信息模版"},
                            {"key", "decision"},
                            {"name_en", "Decision Template"},
                            {"type", "decision"}}));
  // Every table has its own key, the name the page addresses it by.
  std::set<std::string> keys;
  for (const Json& t : list) EXPECT_TRUE(keys.insert(t["key"].get<std::string>()).second) << t["key"];
  EXPECT_EQ(list[1]["key"], "project_cash_flow");
}

// The workbook's own sheets, which the page lists for export beside its tables.
TEST(ReportTables, SheetListHoldsTheWorkbookOnlySheetsInOrder) {
  EXPECT_EQ(Json::parse(write_json(write_sheet_list)),
            Json::parse(R"([{"name":"参数","key":"params","name_en":"Parameters"},
                            {"name":"核心指标","key":"metrics","name_en":"Key Metrics"}])"));
}

// The page's English table names are the dictionary's, so a table's name reads
// the same in its list entry and wherever its name appears in a translated text.
TEST(ReportTables, PageNamesOfTablesAreTheDictionaryForms) {
  for (const TableName& t : TABLE_NAMES) {
    if (t.page_en.empty() || t.zh == "术语表") continue;  // the glossary has no dictionary entry
    EXPECT_EQ(en(t.zh), t.page_en) << t.zh;
  }
  EXPECT_EQ(table_name_en("损益表"), "P&L Statement");
}

TEST(ReportTables, EveryColumnResolvesForEveryYear) {
  // The second set of inputs has two construction years and tax-inclusive tariffs, so the lookup
  // is also tried on a run with a different timeline and tax treatment.
  for (const Json& overrides : {Json::object(), Json{{"construct_period", 2}, {"tariff_incl_tax", 1}}}) {
    const ModelResult m = engine::compute(overrides);
    const ExtraSeries extra = build_extra(m);
    for (const auto& table_spec : TABLE_SPECS) {
      const Json table = series_table(m, extra, table_spec);
      ASSERT_EQ(table["rows"].size(), static_cast<std::size_t>(m.n)) << table_spec.name;
      // m.n - 1 is the last valid year, so a series that is too short fails here.
      for (const auto& c : table_spec.cols) EXPECT_NO_THROW(resolve_value(m, extra, c.src, m.n - 1)) << c.src;
    }
  }
}

TEST(ReportTables, ResolveLooksInTheDerivedSeriesFirst) {
  const ModelResult& m = default_run();
  const ExtraSeries extra = build_extra(m);
  // dep_rate is a scalar of the record and a yearly column of the derived series.
  EXPECT_EQ(resolve_value(m, extra, "dep_rate", 3), m.dep_rate);
  EXPECT_EQ(resolve_value(m, extra, "revenue", 3), m.revenue[3]);
  // yr counts from one while the index counts from zero, so index 3 gives 4.
  EXPECT_EQ(resolve_value(m, extra, "yr", 3), 4.0);
  EXPECT_THROW(resolve_value(m, extra, "no_such_series", 0), std::out_of_range);
  // m.n is one past the last year; the lookup has to refuse it instead of reading beyond the
  // series.
  EXPECT_THROW(resolve_value(m, extra, "revenue", m.n), std::out_of_range);
}

TEST(ReportTables, SeriesTableWritesCellsByKindAndScalesOnlyMoney) {
  const ModelResult& m = default_run();
  const ExtraSeries extra = build_extra(m);
  const Json debt = series_table(m, extra, TABLE_SPECS[3]);
  EXPECT_EQ(debt["type"], "series");
  EXPECT_EQ(debt["name_en"], "Debt Service");
  EXPECT_EQ(debt["kinds"][9], "f2");
  const Json& construction = debt["rows"][0];
  // The row's own k stays a number, while the cell for the same value shows a dash because of its
  // kind.
  EXPECT_EQ(construction["k"], 0);
  EXPECT_EQ(construction["cells"][0], "1");
  EXPECT_EQ(construction["cells"][1], "—");
  EXPECT_EQ(construction["cells"][9], "—");  // no debt service in the construction year
  EXPECT_EQ(debt["rows"][1]["cells"][1], "1");
  EXPECT_NE(debt["rows"][1]["cells"][9], "—");
  // With one construction year the row index equals the operating year, so row 11 is the first
  // year after a ten-year loan.
  EXPECT_EQ(debt["rows"][11]["cells"][9], "—");  // operating year 11: loan repaid

  // With a scale of 10, the hours in cell 2 and the energy in cell 5 keep their values, and the
  // revenue in cell 9 is multiplied before it is formatted.
  const Json revenue = series_table(m, extra, TABLE_SPECS[4], 10.0);
  const Json& year1 = revenue["rows"][1]["cells"];
  EXPECT_EQ(year1[2], fmt_cell(m.h_plant[1], "f1"));
  EXPECT_EQ(year1[5], fmt_cell(m.gen_guar[1], "f1"));
  EXPECT_EQ(year1[9], fmt_cell(m.rev_guaranteed[1] * 10.0, "f1"));

  const Json balance = series_table(m, extra, TABLE_SPECS[6]);
  EXPECT_EQ(balance["rows"][5]["cells"][16], fmt_cell(m.bs_check[5], "f4"));
}

TEST(ReportSeries, DefaultRecordCoverageRatiosAndInterest) {
  const ModelResult& m = default_run();
  // The fixed year indexes below hold for one construction year and 25 operating years, so a
  // changed default stops the test here.
  ASSERT_EQ(m.t, 1);
  ASSERT_EQ(m.a, 25);
  const ExtraSeries extra = build_extra(m);
  const auto& dscr = extra_series(extra, "dscr");
  const auto& icr = extra_series(extra, "icr");
  EXPECT_TRUE(std::isnan(dscr[0]));
  for (int i = 1; i <= 10; ++i) EXPECT_TRUE(std::isfinite(dscr[i])) << i;
  // Debt service ends after operating year 10, and a ratio without a divisor is stored as
  // not-a-number, which the cells show as a dash. The interest ratio goes on to year 25.
  for (int i = 11; i <= 25; ++i) EXPECT_TRUE(std::isnan(dscr[i])) << i;
  for (int i = 1; i <= 25; ++i) EXPECT_TRUE(std::isfinite(icr[i])) << i;
  EXPECT_NEAR(extra_series(extra, "interest_total")[1], m.interest[1] + 8.75, 1e-9);
  for (double v : extra_series(extra, "input_vat_ded")) EXPECT_TRUE(std::isnan(v));
}

TEST(ReportSeries, OneOffItemsSitInTheirYears) {
  for (int t : {1, 2}) {
    const ModelResult m = engine::compute({{"construct_period", t}});
    const ExtraSeries extra = build_extra(m);
    const auto& wc = extra_series(extra, "_wc");
    const auto& salvage = extra_series(extra, "_salvage");
    const auto& wcrec = extra_series(extra, "_wcrec");
    const auto& capex = extra_series(extra, "_capex");
    const auto& idc = extra_series(extra, "_idc");
    for (int i = 0; i < m.n; ++i) {
      EXPECT_EQ(wc[i], i == t - 1 ? -m.p.working_capital : 0.0) << i;
      EXPECT_EQ(salvage[i], i == m.last ? m.salvage_value : 0.0) << i;
      EXPECT_EQ(wcrec[i], i == m.last ? m.p.working_capital : 0.0) << i;
      EXPECT_EQ(capex[i] != 0.0, i < t) << i;
    }
    EXPECT_NEAR(std::accumulate(capex.begin(), capex.end(), 0.0), -(m.p.fixed_asset_capex + m.p.idc), 1e-6);
    EXPECT_NEAR(std::accumulate(idc.begin(), idc.end(), 0.0), m.p.idc, 1e-9);
    EXPECT_NEAR(extra_series(extra, "cum_p").back(),
                std::accumulate(m.cf_project.begin(), m.cf_project.end(), 0.0), 1e-6);
    const auto& funds = extra_series(extra, "fund_total");
    EXPECT_NEAR(std::accumulate(funds.begin(), funds.begin() + t, 0.0), m.p.total_investment, 1e-6);
    EXPECT_EQ(extra_series(extra, "_equityin")[0], -m.equity_cf[0]);
  }
}

TEST(ReportSeries, CoverageCostAndFundingRowsFollowTheirDefinitions) {
  // Tax-inclusive tariffs without VAT exemption: operating costs carry
  // creditable input tax, and taxes open a gap between CFADS and EBITDA.
  const ModelResult m = engine::compute({{"tariff_incl_tax", 1}, {"vat_exempt_years", 0}});
  const ExtraSeries extra = build_extra(m);
  const auto& dscr = extra_series(extra, "dscr");
  const auto& cost = extra_series(extra, "total_cost");
  const auto& funds = extra_series(extra, "fund_total");
  int cash_below_ebitda = 0;
  for (int i = 0; i < m.n; ++i) {
    if (m.debt_service[i] > 0.0) {
      EXPECT_DOUBLE_EQ(dscr[i], m.cfads[i] / m.debt_service[i]) << i;
      cash_below_ebitda += m.cfads[i] < m.ebitda[i] - 1e-6;
    } else {
      EXPECT_TRUE(std::isnan(dscr[i])) << i;
    }
    // Total cost: operating cost net of the input tax, depreciation,
    // amortisation and the interest of both loans.
    EXPECT_NEAR(cost[i], m.opex_ex_vat[i] + m.dep[i] + m.amort[i] + m.interest[i] + m.wc_int[i], 1e-9) << i;
  }
  EXPECT_GT(cash_below_ebitda, 0);
  // Sources of funds over the life: both loans and the equity, which fund the
  // capitalised interest with the rest of the investment.
  EXPECT_NEAR(std::accumulate(funds.begin(), funds.end(), 0.0), m.debt + m.wc_loan + m.equity, 1e-6);
  ASSERT_GT(m.wc_loan, 0.0);
  // The debt-service table shows the same ratio.
  const Json debt = series_table(m, extra, TABLE_SPECS[3]);
  EXPECT_EQ(debt["rows"][1]["cells"][9], fmt_cell(m.cfads[1] / m.debt_service[1], "f2"));
  // Its interest is the senior loan's, so interest and principal add up to the
  // debt service; the working-capital interest has its column, and the ICR
  // there divides by both interests (the card's by the senior one alone).
  const auto cell = [&](int row, int col) {
    std::string t = debt["rows"][row]["cells"][col];
    std::erase(t, ',');
    return std::stod(t);
  };
  double min_senior_icr = 1e300;
  for (int i = m.t; i < m.t + m.p.debt_tenor; ++i) {
    min_senior_icr = std::min(min_senior_icr, m.ebit[i] / m.interest[i]);
    EXPECT_NEAR(cell(i, 4) + cell(i, 5), cell(i, 8), 0.11) << i;
    EXPECT_EQ(debt["rows"][i]["cells"][10], fmt_cell(m.wc_int[i], "f1")) << i;
    EXPECT_EQ(debt["rows"][i]["cells"][11], fmt_cell(m.ebit[i] / (m.interest[i] + m.wc_int[i]), "f2")) << i;
  }
  EXPECT_NEAR(m.metrics.min_icr, min_senior_icr, 1e-9);
}

// Sources equal uses in every year and in total: equity and both loans on one
// side; the construction investment, the capitalised interest, the working
// capital and what is held for a later year on the other. What is held is
// never negative and is all spent by the end of construction.
TEST(ReportSeries, SourcesOfFundsEqualTheirUsesInEveryYear) {
  const Json cases[] = {
      Json::object(),
      {{"construct_period", 2}},
      {{"construct_period", 3}, {"wc_loan_ratio", 0.3}},
      {{"construct_period", 2}, {"wc_loan_ratio", 1.0}, {"debt_ratio", 0.0}},
      {{"construct_period", 2}, {"repay_method", 3}},
  };
  for (const Json& c : cases) {
    SCOPED_TRACE(c.dump());
    const ModelResult m = engine::compute(c);
    const ExtraSeries extra = build_extra(m);
    const auto& sources = extra_series(extra, "fund_total");
    const auto& uses = extra_series(extra, "use_total");
    const auto& capex = extra_series(extra, "_use_capex");
    const auto& idc = extra_series(extra, "_idc");
    const auto& wc = extra_series(extra, "_use_wc");
    const auto& held = extra_series(extra, "_funds_held");
    double raised = 0.0, spent = 0.0, holding = 0.0;
    for (int i = 0; i < m.n; ++i) {
      const double in = m.draw[i] + m.wc_draw[i] - m.equity_cf[i];
      const double out = (i < m.t ? (m.p.fixed_asset_capex + m.p.other_asset_base + m.p.idc) / m.t : 0.0) +
                         (i == m.t - 1 ? m.p.working_capital : 0.0);
      EXPECT_NEAR(sources[i], in, 1e-9) << i;
      EXPECT_NEAR(capex[i] + idc[i] + wc[i], out, 1e-9) << i;
      EXPECT_NEAR(capex[i] + idc[i] + wc[i] + held[i], uses[i], 1e-9) << i;
      EXPECT_NEAR(uses[i], sources[i], 1e-9) << i;
      holding += held[i];
      EXPECT_GE(holding, -1e-9) << i;
      raised += in;
      spent += out;
    }
    EXPECT_NEAR(holding, 0.0, 1e-6);
    EXPECT_NEAR(raised, m.p.total_investment, 1e-6);
    EXPECT_NEAR(spent, m.p.total_investment, 1e-6);
  }
}

TEST(ReportSeries, TaxInclusiveTariffsShowCreditableInputTax) {
  const ModelResult m = engine::compute({{"tariff_incl_tax", 1}, {"vat_exempt_years", 0}});
  const ExtraSeries extra = build_extra(m);
  const auto& ded = extra_series(extra, "input_vat_ded");
  int with_tax = 0;
  for (int i = 0; i < m.n; ++i) {
    // The small threshold treats rounding residue as no tax. Such years hold not-a-number, and
    // years with tax show it as a negative deduction.
    if (m.input_vat_op[i] > 1e-9) {
      ++with_tax;
      EXPECT_EQ(ded[i], -m.input_vat_op[i]);
    } else {
      EXPECT_TRUE(std::isnan(ded[i]));
    }
  }
  // Keeps the test from passing on a run in which no year has creditable tax.
  EXPECT_GT(with_tax, 0);
}

}  // namespace
}  // namespace trevna::schema
