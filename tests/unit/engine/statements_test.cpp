// The balance sheet, the cash-flow statement and the financial plan
// (statements.cpp).
#include <gtest/gtest.h>

#include "engine/model.h"
#include "unit/engine/model_testing.h"

namespace trevna::engine {
namespace {

using testing::run;

TEST(Statements, BalanceSheetBalancesAcrossVariations) {
  const char* variations[] = {
      "{}",
      R"({"construct_period": 2})",
      R"({"tariff_incl_tax": 1})",
      R"({"tariff_incl_tax": 1, "vat_exempt_years": 3, "om_cost_mode": 0})",
      R"({"dsra_months": 6})",
      R"({"reserve_rate": 0.1})",
      R"({"other_asset_base": 1000, "other_asset_life": 10})",
      R"({"construct_period": 3, "repay_method": 2, "tax_holiday_mode": 1, "tariff_incl_tax": 1,
          "dsra_months": 3, "reserve_rate": 0.1, "other_asset_base": 500, "om_cost_mode": 0, "cost_method": 2})",
      R"({"debt_tenor": 25})",
      R"({"debt_ratio": 0})",
  };
  for (const char* v : variations) {
    const ModelResult m = run(v);
    EXPECT_LT(m.metrics.max_bs_error, 1e-9) << v;
    EXPECT_EQ(m.metrics.max_cash_error, 0.0) << v;
  }
}

TEST(Statements, UnamortisedRemainderShowsInTheLastYearCheck) {
  const ModelResult m = run(R"({"other_asset_base": 1000, "other_asset_life": 30})");
  EXPECT_NEAR(m.bs_check.back(), -1000.0 * 5 / 30, 1e-6);
  EXPECT_NEAR(m.metrics.max_bs_error, 1000.0 * 5 / 30, 1e-6);
}

// The financial plan: the net change is the year's own cash flow, so the closing
// cash is its running total; the reconciliation compares that closing cash with
// the cash the balance sheet implies and is zero while the statements agree.
TEST(Statements, FinancialPlanNetChangeAndReconciliation) {
  for (const char* v : {"{}", R"({"construct_period": 2, "dsra_months": 6, "reserve_rate": 0.1})"}) {
    const ModelResult m = run(v);
    ASSERT_EQ(m.cash_change.size(), m.cash.size());
    for (size_t i = 0; i < m.cash.size(); ++i) {
      const double before = i == 0 ? 0.0 : m.cash[i - 1];
      EXPECT_NEAR(m.cash_change[i], m.cash[i] - before, 1e-9) << v << " year " << i + 1;
      EXPECT_NEAR(m.cash_recon[i], 0.0, 1e-9) << v << " year " << i + 1;
    }
  }
  // Not the closing cash: the default's third year adds less than it closes with.
  const ModelResult m = run();
  EXPECT_GT(m.cash[2] - m.cash_change[2], 1.0);
}

// A statement line that disagrees with the balance sheet shows in the
// reconciliation from its year on; a balance-sheet line, in its own year.
TEST(Statements, ReconciliationShowsABrokenStatement) {
  ModelResult m = run();
  m.cfo[3] += 5.0;
  reconcile_cash(m);
  EXPECT_NEAR(m.cash_recon[2], 0.0, 1e-9);
  for (size_t i = 3; i < m.cash_recon.size(); ++i) EXPECT_NEAR(m.cash_recon[i], 5.0, 1e-9) << i;
  EXPECT_NEAR(m.cash_change[3], m.cfo[3] + m.cfi[3] + m.cff[3], 1e-12);

  ModelResult other = run();
  other.total_le[6] += 2.5;
  reconcile_cash(other);
  EXPECT_NEAR(other.cash_recon[6], -2.5, 1e-9);
  EXPECT_NEAR(other.cash_recon[7], 0.0, 1e-9);

  // The unamortised remainder of the other assets is such a disagreement.
  const ModelResult left = run(R"({"other_asset_base": 1000, "other_asset_life": 30})");
  EXPECT_NEAR(left.cash_recon.back(), -1000.0 * 5 / 30, 1e-6);
}

}  // namespace
}  // namespace trevna::engine
