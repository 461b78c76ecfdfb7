// The headline metrics of a run (statements.cpp), against their definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/model.h"
#include "unit/engine/model_testing.h"

namespace trevna::engine {
namespace {

using testing::run;

TEST(Metrics, DefaultHeadlineFigures) {
  const ModelResult m = run();
  const Metrics& x = m.metrics;
  EXPECT_NEAR(x.project_irr, 0.1324660356, 1e-9);
  EXPECT_EQ(x.wacc_capm, m.wacc_capm);
  EXPECT_NEAR(m.wacc_capm, m.p.discount_rate, 1e-15);
  EXPECT_EQ(x.peak_debt_ratio, 0.7);
  EXPECT_DOUBLE_EQ(x.unit_cost, m.p.total_investment / 125000 * 10000);
  EXPECT_GT(x.project_payback, 1.0);  // counts the construction year

  double min = 1e300, sum = 0;
  for (int i = 1; i <= 10; ++i) {
    const double dscr = m.cfads[i] / m.debt_service[i];
    min = std::min(min, dscr);
    sum += dscr;
  }
  EXPECT_DOUBLE_EQ(x.min_dscr, min);
  EXPECT_DOUBLE_EQ(x.avg_dscr, sum / 10);
}

// LCOE from its definition, discounted to the first operating year: with and
// without amortised other assets (their amortisation is a tax shield too) and
// with VAT, sales tax and surcharges in the fixed costs.
TEST(Metrics, LcoeFromItsDefinition) {
  struct Case {
    const char* overrides;
    double lcoe;
  };
  const Case cases[] = {
      {"{}", 0.3167797342},
      {R"({"other_asset_base": 1000, "other_asset_life": 10})", 0.3231003152},
      {R"({"tariff_incl_tax": 1, "vat_exempt_years": 0, "other_asset_base": 500})", 0.3241659508},
  };
  for (const Case& c : cases) {
    const ModelResult m = run(c.overrides);
    const double d = m.p.discount_rate;
    double pv_fixed = 0, pv_shield = 0, pv_gen = 0;
    for (int j = 0; j < 25; ++j) {
      const size_t u = static_cast<size_t>(1 + j);
      const double f = std::pow(1 + d, j);
      pv_fixed += (m.opex[u] + m.sales_tax[u] + m.local_levy[u] + m.surtax[u] - m.repl_cf[u]) / f;
      pv_shield += (m.dep[u] + m.amort[u]) * 0.1 / f;
      pv_gen += m.gen[u] / 10000 / f;
    }
    const double lcoe =
        (m.p.total_investment + pv_fixed - pv_shield - m.salvage_value / std::pow(1 + d, 24)) / pv_gen /
        10000;
    EXPECT_NEAR(m.metrics.lcoe, lcoe, 1e-12) << c.overrides;
    EXPECT_NEAR(m.metrics.lcoe, c.lcoe, 1e-9) << c.overrides;
    // Laid open: the metric is the parts' LCOE with the levy among the outlays.
    const LcoeParts parts = lcoe_parts(m, d);
    EXPECT_EQ(parts.lcoe_levy, m.metrics.lcoe) << c.overrides;
    EXPECT_NEAR((parts.numerator + parts.pv_levy) / parts.pv_gen / 10000, m.metrics.lcoe, 1e-12)
        << c.overrides;
    EXPECT_LT(parts.lcoe, parts.lcoe_levy) << c.overrides;
  }
}

// Average ROE: the mean over the operating years of net profit over equity
// including the cumulative statutory reserve and the retained earnings.
TEST(Metrics, AverageReturnOnEquity) {
  EXPECT_NEAR(run().metrics.avg_roe, 0.0852623684, 1e-10);  // the card shows 8.53%

  const ModelResult m = run(R"({"reserve_rate": 0.1, "construct_period": 2, "debt_ratio": 0.5})");
  double reserve = 0, sum = 0;
  for (int i = 0; i < m.n; ++i) {
    reserve += m.reserve[i];
    if (i >= 2) sum += m.ni[i] / (m.equity + reserve + m.re[i]);
  }
  EXPECT_NEAR(m.metrics.avg_roe, sum / 25, 1e-15);
  EXPECT_NEAR(m.metrics.avg_roe, 0.0691409836, 1e-10);
}

TEST(Metrics, NoDebtAndNoPayback) {
  const ModelResult m = run(R"({"debt_ratio": 0})");
  EXPECT_EQ(m.debt, 0.0);
  EXPECT_TRUE(std::isinf(m.metrics.min_dscr));
  EXPECT_TRUE(std::isnan(m.metrics.min_icr));
  EXPECT_TRUE(std::isnan(m.metrics.avg_icr));

  const ModelResult poor = run(R"({"benchmark_tariff": 0.01, "market_price": 0.01, "overgen_price": 0.01})");
  EXPECT_TRUE(std::isnan(poor.metrics.project_payback));
}

// Headline figures against their definitions: the pre-tax IRR adds the
// unlevered tax back, the ICR is EBIT over senior interest, total tax counts
// withholding too.
TEST(Metrics, PretaxIrrIcrAndTotalTax) {
  const ModelResult m = compute(Json{{"withholding_rate", 0.1}});
  EXPECT_GT(m.metrics.project_irr_pretax, m.metrics.project_irr);
  double min_icr = kInf, tax = 0.0, withholding = 0.0;
  for (int i = m.t; i < m.t + std::min(m.p.debt_tenor, m.a); ++i) {
    const auto u = static_cast<size_t>(i);
    const double interest = m.debt_service[u] - m.principal[u];
    if (interest > 0.0) min_icr = std::min(min_icr, m.ebit[u] / interest);
  }
  for (int i = 0; i < m.n; ++i) {
    tax += m.tax[static_cast<size_t>(i)];
    withholding += m.withholding[static_cast<size_t>(i)];
  }
  EXPECT_DOUBLE_EQ(m.metrics.min_icr, min_icr);
  EXPECT_GT(withholding, 0.0);
  EXPECT_NEAR(m.metrics.total_tax, tax + withholding, 1e-6);
}

}  // namespace
}  // namespace trevna::engine
