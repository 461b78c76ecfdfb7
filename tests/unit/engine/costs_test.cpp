// Depreciation, amortisation and the operating cost items (costs.cpp).
#include <gtest/gtest.h>

#include "engine/model.h"
#include "unit/engine/model_testing.h"

namespace trevna::engine {
namespace {

using testing::run;

TEST(Costs, DepreciationAndFlatOperatingCost) {
  const ModelResult m = run();
  EXPECT_DOUBLE_EQ(m.dep_rate, 0.95 / 20);
  // Index 0 is the construction year, so index 20 is the last of twenty straight-line years at
  // 4.75% of the base. Index 21 must be exactly zero.
  EXPECT_DOUBLE_EQ(m.dep[20], m.p.dep_base * 0.95 / 20);
  EXPECT_EQ(m.dep[21], 0.0);
  EXPECT_NEAR(m.salvage_value, 0.05 * m.p.dep_base, 1e-6);
  // In the default mode one flat rate on total investment replaces the separate items, which
  // therefore stay at zero.
  EXPECT_DOUBLE_EQ(m.opex[1], m.p.total_investment * 0.012);
  EXPECT_EQ(m.payroll[1], 0.0);
  EXPECT_EQ(m.insurance[1], 0.0);

  // A zero life must not be divided by: nothing is depreciated and the whole base remains as
  // salvage value.
  const ModelResult none = run(R"({"dep_life": 0})");
  EXPECT_EQ(none.metrics.total_dep, 0.0);
  EXPECT_EQ(none.salvage_value, none.p.dep_base);
}

TEST(Costs, BottomUpItemsByCostMethod) {
  const ModelResult m = run(R"({"om_cost_mode": 0})");
  EXPECT_DOUBLE_EQ(m.payroll[1], 3 * 15.62 * 1.6);
  EXPECT_DOUBLE_EQ(m.maint[1], 9.2 * 12.5 * 1.001);
  EXPECT_DOUBLE_EQ(m.material[1], 10 * 12.5 * 1.001);
  // The 0.1% growth already applies in year 1 and compounds: 125 becomes 125.125, then 125.250125.
  EXPECT_DOUBLE_EQ(m.material[2], 10 * 12.5 * 1.001 * 1.001);
  EXPECT_DOUBLE_EQ(m.other[1], m.p.other_y1);
  EXPECT_DOUBLE_EQ(m.insurance[1], 0.001 * m.p.dep_base);
  EXPECT_DOUBLE_EQ(m.insurance[5], 0.001 * m.p.dep_base);
  EXPECT_DOUBLE_EQ(m.insurance[6], 0.002 * m.p.dep_base);
  EXPECT_DOUBLE_EQ(m.land[1], m.p.land_rent);
  EXPECT_DOUBLE_EQ(m.opex[1],
                   m.payroll[1] + m.maint[1] + m.material[1] + m.other[1] + m.insurance[1] + m.land[1]);

  const ModelResult cm2 = run(R"({"om_cost_mode": 0, "cost_method": 2})");
  EXPECT_DOUBLE_EQ(cm2.material[1], 10 * 12.5);
  // Cost method 2 drops the growth on material and charges maintenance on book value after the
  // year's own depreciation, not on the original base.
  EXPECT_DOUBLE_EQ(cm2.maint[1], 0.007 * (cm2.p.dep_base - cm2.dep[1]));

  const ModelResult blocks = run(R"({"om_cost_mode": 0, "cost_method": 2, "om_block_rates": [0.01, 0.02]})");
  // The first rate covers years 1 to 5 and the second starts in year 6. The last rate in the list
  // carries on, so year 25 still uses 0.02.
  EXPECT_DOUBLE_EQ(blocks.maint[5], 0.01 * blocks.nbv[5]);
  EXPECT_DOUBLE_EQ(blocks.maint[6], 0.02 * blocks.nbv[6]);
  EXPECT_DOUBLE_EQ(blocks.maint[25], 0.02 * blocks.nbv[25]);

  const ModelResult outsourced = run(R"({"om_cost_mode": 0, "om_mode": 2, "om_out_annual": 1.0})");
  EXPECT_DOUBLE_EQ(outsourced.maint[1], (2.081 + 1.0) * 12.5 * 1.001);

  const ModelResult storage_only =
      run(R"({"om_cost_mode": 0, "cost_method": 3, "storage_opex": 7, "storage_staff_per_100mwh": 12})");
  EXPECT_EQ(storage_only.payroll[1] + storage_only.maint[1] + storage_only.land[1], 0.0);
  // 12 per 100 MWh of 60 MWh: 7.2 people, so 8.
  EXPECT_DOUBLE_EQ(storage_only.stor_payroll[1], 8 * 15.62 * 1.6);
  // Storage staff round up, unlike station staff, where 3.25 gives 3. Operating cost is then just
  // the given 7 plus this payroll.
  EXPECT_DOUBLE_EQ(storage_only.opex[1], 7 + 8 * 15.62 * 1.6);
}

}  // namespace
}  // namespace trevna::engine
