// Generation and revenue (generation.cpp): hour buckets, sold energy, prices,
// revenue lines and the output taxes that follow revenue.
#include <gtest/gtest.h>

#include "engine/model.h"
#include "unit/engine/model_testing.h"

namespace trevna::engine {
namespace {

using testing::run;

TEST(Generation, DefaultBucketsPricesAndLevy) {
  const ModelResult m = run();
  const double base = 1542.0 - 210.0;
  EXPECT_DOUBLE_EQ(m.stor_eq_hours, 210.0);
  // Storage takes 210 of the 1542 hours, leaving 1332 for direct sale. Its sold energy is 2100
  // rather than 210 * 12.5 = 2625, so 80% of the charged energy is sold.
  EXPECT_DOUBLE_EQ(m.h_guar[1], base);
  EXPECT_DOUBLE_EQ(m.gen_guar[1], base * 125000 / 10000);
  EXPECT_DOUBLE_EQ(m.gen_storage[1], 2100.0);
  EXPECT_DOUBLE_EQ(m.revenue[1], m.gen[1] * 0.4015);
  EXPECT_DOUBLE_EQ(m.local_levy[1], 0.01 * m.revenue[1]);
  EXPECT_EQ(m.output_vat[1], 0.0);
  EXPECT_EQ(m.sales_tax[1], 0.0);
  EXPECT_DOUBLE_EQ(m.h_guar[2], base * 0.99);
  EXPECT_DOUBLE_EQ(m.h_guar[3], base * 0.99 - 0.004 * base);
  // Year 2 loses 1%, and each later year loses another 0.4% of the first-year hours, not of the
  // previous year's. Year 25 is thus at 0.99 - 0.092 = 0.898 of 1332 hours.
  EXPECT_DOUBLE_EQ(m.h_guar[25], base * 0.99 - 0.004 * base * 23);
  EXPECT_EQ(m.revenue[0], 0.0);
  EXPECT_EQ(m.p_guar[0], 0.4015);  // construction years carry the price too
}

TEST(Generation, SwitchesAndTaxInclusivePrices) {
  const ModelResult off = run(R"({"storage_rev_on": 0})");
  // With storage off, its 210 hours go back to direct sale instead of being lost.
  EXPECT_DOUBLE_EQ(off.gen[1], 1542.0 * 125000 / 10000);
  EXPECT_EQ(off.gen_storage[1], 0.0);

  const ModelResult incl = run(R"({"tariff_incl_tax": 1})");
  EXPECT_DOUBLE_EQ(incl.tax_gross, 1.13);
  EXPECT_DOUBLE_EQ(incl.p_guar[1], 0.4015 / 1.13);
  EXPECT_EQ(incl.output_vat[5], 0.0);  // VAT-exempt years
  EXPECT_DOUBLE_EQ(incl.sales_tax[1], 0.01 * incl.revenue[1]);

  const ModelResult holiday = run(R"({"tariff_incl_tax": 1, "tax_holiday_mode": 1})");
  // Three years without output VAT, three at half, then the full 12%: year 4 pays 6% of revenue.
  const double relief[] = {0, 0, 0, 0.5, 0.5, 0.5, 1, 1};
  for (int k = 1; k <= 8; ++k)
    EXPECT_DOUBLE_EQ(holiday.output_vat[k], holiday.revenue[k] * 0.12 * relief[k - 1]) << k;

  // Market and over-generation hours total 1600, more than the 1542 available. The guaranteed
  // bucket stops at zero instead of going negative, and the other two keep their full hours.
  const ModelResult crowded = run(R"({"market_trade_hours": 1000, "overgen_hours": 600})");
  EXPECT_EQ(crowded.gen_guar[1], 0.0);
  EXPECT_DOUBLE_EQ(crowded.gen_mkt[1], 1000.0 * 12.5);
  EXPECT_DOUBLE_EQ(crowded.gen_over[1], 600.0 * 12.5);

  const ModelResult subsidy =
      run(R"({"subsidy_years": 5, "subsidy_price": 0.05, "guarantee_discount": 0.1, "storage_elec_price": 0.3,
              "grid_fee": 0.01})");
  const double net = 0.4015 - 0.01;
  // The grid fee comes off before the discount, and the subsidy is added undiscounted: 0.3915 *
  // 0.9 + 0.05 = 0.40235. In year 6 discount and subsidy end together, leaving 0.3915.
  EXPECT_DOUBLE_EQ(subsidy.p_guar[5], net * 0.9 + 0.05);
  EXPECT_DOUBLE_EQ(subsidy.p_guar[6], net);
  EXPECT_DOUBLE_EQ(subsidy.rev_subsidy[5], subsidy.gen_guar[5] * 0.05);
  EXPECT_EQ(subsidy.rev_subsidy[6], 0.0);
  EXPECT_DOUBLE_EQ(subsidy.rev_storage_gen[5], subsidy.gen_storage[5] * 0.3);
  EXPECT_DOUBLE_EQ(subsidy.rev_storage_gen[6], subsidy.gen_storage[6] * 0.4015);  // gross PPA price after
}

// Line loss takes its share of every hour bucket, the guaranteed hours included.
TEST(Generation, LineLossReducesEveryHourBucket) {
  const ModelResult m =
      compute(Json{{"line_loss", 0.05}, {"market_trade_hours", 100.0}, {"overgen_hours", 50.0}});
  for (int i = m.t; i < m.n; ++i) {
    const auto u = static_cast<size_t>(i);
    // Loss is taken once from the year's total hours, so plant and storage hours together must
    // give 95% whatever the split between buckets.
    EXPECT_NEAR(m.h_plant[u] + m.h_storage[u], m.hours[u] * 0.95, 1e-9) << i;
  }
}

// Sales tax starts the year after the exempt years end.
TEST(Generation, SalesTaxStartsAfterTheExemptYears) {
  // Tax-inclusive tariffs are needed here: under the default tariffs sales tax is zero anyway, and
  // the exempt years would prove nothing.
  const ModelResult m = compute(Json{{"tariff_incl_tax", 1}, {"sales_tax_exempt_years", 2}});
  const auto first = static_cast<size_t>(m.t);
  EXPECT_EQ(m.sales_tax[first], 0.0);
  EXPECT_EQ(m.sales_tax[first + 1], 0.0);
  EXPECT_DOUBLE_EQ(m.sales_tax[first + 2], m.revenue[first + 2] * m.p.sales_tax_rate);
}

}  // namespace
}  // namespace trevna::engine
