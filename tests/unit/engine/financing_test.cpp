// The senior loan, the working-capital loan and the debt-service reserve
// (financing.cpp).
#include <gtest/gtest.h>

#include "base/errors.h"
#include "engine/finance.h"
#include "engine/model.h"
#include "unit/engine/model_testing.h"

namespace trevna::engine {
namespace {

using testing::run;

TEST(Financing, AnnuityLoanAndWorkingCapitalLoan) {
  const ModelResult m = run();
  EXPECT_DOUBLE_EQ(m.debt, m.p.dep_base * 0.7);
  EXPECT_DOUBLE_EQ(m.wc_loan, 175.0);
  EXPECT_DOUBLE_EQ(m.equity, m.p.total_investment - m.debt - 175);
  EXPECT_DOUBLE_EQ(m.draw[0], m.debt);
  EXPECT_DOUBLE_EQ(m.opening[1], m.debt);
  const double payment = annuity_principal(m.debt, 0.07, 10);
  EXPECT_DOUBLE_EQ(m.interest[1], 0.07 * m.debt);
  for (int i = 1; i <= 10; ++i) EXPECT_NEAR(m.debt_service[i], payment, 1e-6) << i;
  EXPECT_NEAR(m.closing[10], 0.0, 1e-6);
  EXPECT_EQ(m.closing[11], 0.0);
  EXPECT_EQ(m.wc_int[0], 0.0);
  EXPECT_DOUBLE_EQ(m.wc_int[1], 8.75);
  EXPECT_DOUBLE_EQ(m.wc_int[25], 8.75);
  EXPECT_DOUBLE_EQ(m.wc_repay[25], 175.0);
}

TEST(Financing, EqualPrincipalLongTenorReserveAndNoWorkingCapitalLoan) {
  const ModelResult eq = run(R"({"repay_method": 2})");
  EXPECT_DOUBLE_EQ(eq.principal[1], eq.debt / 10);
  EXPECT_DOUBLE_EQ(eq.interest[2], 0.07 * 0.9 * eq.debt);

  // A tenor as long as the operating period repays everything; a longer one is refused.
  const ModelResult long_tenor = run(R"({"debt_tenor": 25})");
  EXPECT_NEAR(long_tenor.closing.back(), 0.0, 1e-6);
  EXPECT_THROW(run(R"({"debt_tenor": 26})"), InputError);

  const ModelResult dsra = run(R"({"dsra_months": 6})");
  EXPECT_DOUBLE_EQ(dsra.dsra_target[1], dsra.debt_service[2] / 2);
  EXPECT_DOUBLE_EQ(dsra.dsra_fund[1], dsra.dsra_target[1]);
  EXPECT_DOUBLE_EQ(dsra.dsra_rel[10], dsra.dsra_bal[9]);
  EXPECT_EQ(dsra.dsra_bal[10], 0.0);
  EXPECT_EQ(dsra.dsra_target[0], 0.0);

  const ModelResult no_wc = run(R"({"wc_loan_ratio": 0})");
  EXPECT_EQ(no_wc.wc_loan, 0.0);
  EXPECT_DOUBLE_EQ(no_wc.equity, no_wc.p.total_investment - no_wc.debt);
}

// The debt-service reserve only moves equity cash in time: what it holds back
// it releases, so the total equity cash flow is the same with and without it.
TEST(Financing, ReserveReleasesWhatItHeldBack) {
  const ModelResult with = compute(Json{{"dsra_months", 6.0}});
  const ModelResult without = compute(Json{{"dsra_months", 0.0}});
  double total_with = 0.0, total_without = 0.0, funded = 0.0;
  for (size_t u = 0; u < with.cf_equity.size(); ++u) {
    total_with += with.cf_equity[u];
    total_without += without.cf_equity[u];
    funded += with.dsra_fund[u];
  }
  EXPECT_GT(funded, 0.0);
  EXPECT_NEAR(total_with, total_without, 1e-6);
  EXPECT_LT(with.metrics.equity_irr, without.metrics.equity_irr);
}

}  // namespace
}  // namespace trevna::engine
