// Profit, income tax, distribution, cell replacements and the cash flows
// (profit.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/errors.h"
#include "engine/model.h"
#include "engine/stages.h"
#include "unit/engine/model_testing.h"

namespace trevna::engine {
namespace {

using testing::bare;
using testing::run;

TEST(Profit, LossesCarryForwardIntoTaxFreeYears) {
  ModelResult m = bare(4);
  m.p.tax_rate = 0.25;
  m.p.tax_preference_years = 2;
  m.revenue = {0, -100, 150, 80};
  detail::run_profit(m);
  EXPECT_EQ(m.loss_close[1], 100.0);
  EXPECT_EQ(m.loss_used[2], 100.0);
  EXPECT_EQ(m.taxable[2], 50.0);
  EXPECT_EQ(m.tax[2], 0.0);  // tax-free year still uses the pool
  EXPECT_EQ(m.tax[3], 20.0);
  EXPECT_EQ(m.loss_pool, 0.0);
}

TEST(Profit, ReserveAndWithholding) {
  ModelResult m = bare(3);
  m.p.tax_rate = 0.0;
  m.p.reserve_rate = 0.1;
  m.p.withholding_rate = 0.05;
  m.revenue = {0, 1000, -50};
  detail::run_profit(m);
  EXPECT_DOUBLE_EQ(m.reserve[1], 100);
  EXPECT_DOUBLE_EQ(m.withholding[1], 45);
  EXPECT_DOUBLE_EQ(m.distributable[1], 855);
  EXPECT_EQ(m.reserve[2], 0.0);
  EXPECT_EQ(m.withholding[2], 0.0);
  EXPECT_EQ(m.distributable[2], -50.0);
  EXPECT_DOUBLE_EQ(m.re[2], 805);
}

TEST(Profit, ReplacementYearsRoundHalvesToEven) {
  const ModelResult m = run();
  for (int i = 0; i < m.n; ++i) {
    const bool expected = i == 4 || i == 9 || i == 13 || i == 17 || i == 21;
    EXPECT_EQ(m.repl_cf[static_cast<size_t>(i)], expected ? -m.p.stor_replace_unit : 0.0) << i;
  }
  double pv = 0;
  for (int i = 0; i < m.n; ++i) pv -= m.repl_cf[static_cast<size_t>(i)] / std::pow(1 + m.p.discount_rate, i);
  EXPECT_DOUBLE_EQ(m.p.stor_replace_pv, pv);
  EXPECT_DOUBLE_EQ(m.p.storage_invest, m.p.storage_initial_invest + pv);

  const ModelResult half = run(R"({"storage_usable_hours": 3500})");  // life 2.5 years
  int years[5];
  int found = 0;
  for (int i = 0; i < half.n && found < 5; ++i)
    if (half.repl_cf[static_cast<size_t>(i)] != 0.0) years[found++] = half.k[static_cast<size_t>(i)];
  EXPECT_EQ(std::vector<int>(years, years + 5), (std::vector<int>{2, 5, 8, 10, 12}));

  const ModelResult none = run(R"({"storage_duration": 0})");
  EXPECT_EQ(none.p.stor_replace_pv, 0.0);
  // An absurd cell life must not loop without bound.
  EXPECT_THROW(run(R"({"storage_usable_hours": 1e-300})"), InputError);
  EXPECT_NO_THROW(run(R"({"storage_usable_hours": 1000})"));  // several replacements a year are fine
}

TEST(Profit, CashFlowsOfTheDefaultSet) {
  const ModelResult m = run();
  EXPECT_EQ(m.tax[10], 0.0);
  EXPECT_GT(m.tax[11], 0.0);
  EXPECT_DOUBLE_EQ(m.withholding[1], 0.05 * m.ni[1]);
  EXPECT_DOUBLE_EQ(m.cfads[1], m.ebitda[1] - m.withholding[1]);
  EXPECT_DOUBLE_EQ(m.ebitda[1], m.revenue[1] - m.opex_ex_vat[1] - m.local_levy[1]);
  EXPECT_NEAR(m.cf_project[0], -m.p.total_investment, 1e-6);
  EXPECT_NEAR(m.cf_equity[0], -m.equity, 1e-6);
}

// The 3+3 holiday: no income tax in operating years 1-3, half the rate in 4-6,
// the full rate after; the unlevered tax never falls below zero, even in a
// year of loss.
TEST(Profit, HolidayRatesAndUnleveredTaxOnLosses) {
  for (const Json& overrides :
       {Json{{"tax_holiday_mode", 1}, {"tax_rate", 0.25}},
        Json{{"tax_holiday_mode", 1}, {"tax_rate", 0.25}, {"om_cost_mode", 1}, {"om_cost_pct", 0.2}}}) {
    const ModelResult m = compute(overrides);
    bool saw_loss = false;
    for (int i = m.t; i < m.n; ++i) {
      const auto u = static_cast<size_t>(i);
      const int k = m.k[u];
      const double rate = k <= 3 ? 0.0 : k <= 6 ? 0.125 : 0.25;
      EXPECT_DOUBLE_EQ(m.tax_unlev[u], std::max(m.ebit[u], 0.0) * rate) << overrides.dump() << " k=" << k;
      saw_loss = saw_loss || m.ebit[u] < 0.0;
    }
    if (overrides.contains("om_cost_mode")) {
      EXPECT_TRUE(saw_loss);
    }
  }
}

// Surcharges on VAT payable are a cost of the year: they lower EBITDA.
TEST(Profit, VatSurchargesLowerEbitda) {
  const ModelResult m = compute(Json{
      {"tariff_incl_tax", 1}, {"vat_exempt_years", 0}, {"city_constr_tax", 0.07}, {"edu_surcharge", 0.05}});
  double surtax = 0.0;
  for (int i = 0; i < m.n; ++i) {
    const auto u = static_cast<size_t>(i);
    surtax += m.surtax[u];
    EXPECT_NEAR(m.ebitda[u], m.revenue[u] - m.opex_ex_vat[u] - m.sales_tax[u] - m.local_levy[u] - m.surtax[u],
                1e-9);
  }
  EXPECT_GT(surtax, 0.0);
}

// A cell replacement due in the last operating year is still made.
TEST(Profit, ReplacementInTheLastOperatingYearCounts) {
  // 350 days x 4 h = 1,400 h a year; 35,000 usable hours last exactly 25 years.
  const ModelResult m = compute(Json{{"storage_usable_hours", 35000.0}});
  ASSERT_EQ(m.a, 25);
  EXPECT_EQ(m.repl_cf[static_cast<size_t>(m.t + 24)], -m.p.stor_replace_unit);
  EXPECT_GT(m.p.stor_replace_unit, 0.0);
}

}  // namespace
}  // namespace trevna::engine
