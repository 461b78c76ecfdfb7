// Debt sculpted to a target DSCR (repayment method 3).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "base/errors.h"
#include "engine/model.h"

namespace trevna::engine {
namespace {

ModelResult sculpted(const std::string& more = "") {
  return compute(Json::parse(R"({"repay_method": 3, "sculpt_dscr": 1.3)" + more + "}"));
}
// With room under the gearing cap.
ModelResult sculpted_uncapped(const std::string& more = "") {
  return sculpted(R"(, "debt_ratio": 0.9)" + more);
}

struct SculptCase {
  std::string name;
  std::string overrides;  // added to repay_method 3, DSCR 1.3
  SculptBound bound;
};

class Sculpted : public ::testing::TestWithParam<SculptCase> {};

// DSCR at the target in every repayment year (above it where the cap binds or
// a later dip forbids a negative principal), no negative principal, the loan
// repaid by the end of the tenor, and the statements still balancing.
TEST_P(Sculpted, ScheduleMeetsTheTargetAndRepaysInFull) {
  const SculptCase& c = GetParam();
  const ModelResult m = sculpted(c.overrides);
  EXPECT_EQ(m.sculpting.bound, c.bound) << c.name;
  EXPECT_GE(m.sculpting.iterations, 1);
  EXPECT_LT(m.sculpting.iterations, 100) << c.name << ": the loop must converge";

  const int years = std::min(m.p.debt_tenor, m.a);
  const double target = m.p.sculpt_dscr;
  double least = kInf, most = 0.0;
  for (int j = 0; j < years; ++j) {
    const auto u = static_cast<size_t>(m.t + j);
    EXPECT_GE(m.principal[u], 0.0) << c.name << " year " << j + 1;
    if (m.debt_service[u] > 0.0) {
      const double dscr = m.cfads[u] / m.debt_service[u];
      EXPECT_GE(dscr, target * (1 - 1e-9)) << c.name << " year " << j + 1;
      least = std::min(least, dscr);
      most = std::max(most, dscr);
    }
  }
  EXPECT_NEAR(m.closing[static_cast<size_t>(m.t + years - 1)], 0.0, 1e-6 * std::max(1.0, m.debt)) << c.name;
  EXPECT_LT(m.metrics.max_bs_error, 1e-6) << c.name;
  EXPECT_NEAR(m.equity, m.p.total_investment - m.debt - m.wc_loan, 1e-9);

  switch (c.bound) {
    case SculptBound::Dscr:
      EXPECT_NEAR(least, target, 1e-9) << c.name;
      EXPECT_NEAR(m.debt, m.sculpting.carried, 1e-9);
      EXPECT_LE(m.debt, m.sculpting.cap);
      break;
    case SculptBound::Gearing:
      EXPECT_DOUBLE_EQ(m.debt, m.sculpting.cap) << c.name;
      EXPECT_GT(least, target * (1 + 1e-6)) << c.name;
      EXPECT_NEAR(most / least, 1.0, 1e-9) << c.name << ": the whole profile scales";
      break;
    default:
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Sculpted,
    ::testing::Values(
        // At the default 70 % the cash flow would carry more than the cap.
        SculptCase{"defaults", "", SculptBound::Gearing},
        SculptCase{"loose cap", R"(, "debt_ratio": 0.9)", SculptBound::Dscr},
        // Income tax inside the tenor: interest, tax and CFADS are circular.
        SculptCase{"taxed", R"(, "tax_preference_years": 0, "tax_rate": 0.25, "debt_ratio": 0.9)",
                   SculptBound::Dscr},
        SculptCase{"two construction years",
                   R"(, "debt_ratio": 0.9, "construct_period": 2, "dsra_months": 6, "reserve_rate": 0.1)",
                   SculptBound::Dscr},
        // The tax holiday ends inside the tenor, cutting CFADS sharply.
        SculptCase{"cash-flow dip",
                   R"(, "tax_preference_years": 4, "tax_rate": 0.6, "debt_rate": 0.15, "debt_tenor": 15)",
                   SculptBound::Dscr},
        // Cash flow rising fast at a high debt rate: interest alone would
        // exceed the early years' debt service, so the balance is held down
        // and those years pay interest only, above the target.
        SculptCase{"rising cash flow", R"(, "debt_ratio": 1, "annual_degradation": -0.1, "debt_rate": 0.3)",
                   SculptBound::Dscr},
        SculptCase{"tenor as long as the operating period",
                   R"(, "debt_ratio": 0.9, "oper_period": 8, "debt_tenor": 8)", SculptBound::Dscr}),
    [](const auto& test_info) {
      std::string name = test_info.param.name;
      for (char& ch : name)
        if (ch == ' ' || ch == '-') ch = '_';
      return name;
    });

TEST(Sculpting, TheLoanIsThePresentValueOfTheDebtService) {
  const ModelResult m = sculpted_uncapped();
  double pv = 0.0;
  for (int j = 0; j < m.p.debt_tenor; ++j)
    pv += m.debt_service[static_cast<size_t>(m.t + j)] / std::pow(1.0 + m.p.debt_rate, j + 1);
  EXPECT_NEAR(m.debt, pv, 1e-6);
  EXPECT_GT(m.debt, 0.0);
  // A higher target carries less debt.
  EXPECT_LT(sculpted_uncapped(R"(, "sculpt_dscr": 1.6)").debt, m.debt);
}

TEST(Sculpting, NoCashFlowMeansAllEquity) {
  const ModelResult m =
      sculpted(R"(, "benchmark_tariff": 0, "market_price": 0, "overgen_price": 0, "storage_elec_price": 0)");
  EXPECT_EQ(m.sculpting.bound, SculptBound::AllEquity);
  EXPECT_EQ(m.debt, 0.0);
  EXPECT_EQ(*std::max_element(m.closing.begin(), m.closing.end()), 0.0);
  EXPECT_DOUBLE_EQ(m.equity, m.p.total_investment - m.wc_loan);
  EXPECT_LT(m.metrics.max_bs_error, 1e-6);
  // No loan, no interest during construction, and the cost of capital of an
  // unlevered project: the cost of equity at the unlevered beta.
  EXPECT_EQ(m.p.idc, 0.0);
  EXPECT_EQ(m.p.debt_gearing, 0.0);
  EXPECT_DOUBLE_EQ(m.p.beta_l, m.p.beta_u);
  EXPECT_DOUBLE_EQ(m.p.discount_rate, m.p.cost_equity);
}

// The interest during construction and the WACC follow the loan as sized, at
// the fixed point: IDC = capex × (loan ÷ debt base) × rate × years ÷ 2, with
// the debt base itself holding that IDC; the WACC weights the same share.
TEST(Sculpting, ConstructionInterestAndCostOfCapitalFollowTheSizedLoan) {
  const ModelResult m = sculpted(R"(, "sculpt_dscr": 1.6, "construct_period": 2)");
  ASSERT_EQ(m.sculpting.bound, SculptBound::Dscr);
  const double g = m.debt / m.p.debt_base_amt;
  EXPECT_LT(g, m.p.debt_ratio);
  EXPECT_NEAR(m.p.debt_gearing, g, 1e-9);
  EXPECT_NEAR(m.p.idc, m.p.fixed_asset_capex * g * m.p.debt_rate * 2 / 2.0, 1e-6);
  EXPECT_NEAR(m.p.dep_base, m.p.fixed_asset_ex_vat + m.p.idc, 1e-9);
  const double beta_l = m.p.beta_u * (1 + (1 - m.p.tax_rate) * g / (1 - g));
  EXPECT_NEAR(m.p.beta_l, beta_l, 1e-9);
  EXPECT_NEAR(m.p.discount_rate, (1 - g) * m.p.cost_equity + g * m.p.wacc_rd * (1 - m.p.tax_rate), 1e-12);
  // Under the gearing cap the loan is the cap: the gearing is the debt ratio.
  const ModelResult capped = sculpted();
  ASSERT_EQ(capped.sculpting.bound, SculptBound::Gearing);
  EXPECT_EQ(capped.p.debt_gearing, capped.p.debt_ratio);
  EXPECT_EQ(capped.p.idc, compute(Json::object()).p.idc);
}

// A loan repaid before its tenor ends, with cash flow turning negative after:
// the years after it have no balance, no debt service and no DSCR, and the
// minimum DSCR is the least of the years that serve debt.
TEST(Sculpting, ALoanRepaidEarlyLeavesNoBalanceAndNoCoverOfNothing) {
  const ModelResult m = compute(Json::parse(
      R"({"repay_method": 3, "benchmark_tariff": 0.02, "market_price": 0.02, "overgen_price": 0.02,
          "subsidy_price": 0.5, "subsidy_years": 5, "storage_ratio": 0, "debt_tenor": 10})"));
  double least = kInf;
  int serving = 0;
  for (int j = 0; j < m.p.debt_tenor; ++j) {
    const auto u = static_cast<size_t>(m.t + j);
    if (m.cfads[u] < 0.0) {
      EXPECT_EQ(m.opening[u], 0.0) << j;
      EXPECT_EQ(m.debt_service[u], 0.0) << j;
    } else {
      ASSERT_GT(m.debt_service[u], 0.0) << j;
      least = std::min(least, m.cfads[u] / m.debt_service[u]);
      ++serving;
    }
  }
  ASSERT_EQ(serving, 5);
  EXPECT_DOUBLE_EQ(m.metrics.min_dscr, least);
  EXPECT_GT(m.metrics.min_dscr, 1.0);
}

TEST(Sculpting, OtherMethodsAreNotSculpted) {
  for (int method : {1, 2}) {
    const ModelResult m = compute(Json{{"repay_method", method}});
    EXPECT_EQ(m.sculpting.bound, SculptBound::None);
    EXPECT_EQ(m.sculpting.iterations, 0);
    EXPECT_DOUBLE_EQ(m.debt, m.p.debt_base_amt * m.p.debt_ratio);
  }
}

TEST(Sculpting, TargetMustBePositive) {
  EXPECT_THROW(sculpted(R"(, "sculpt_dscr": 0)"), InputError);
  // The target is not read by the other methods.
  EXPECT_NO_THROW(compute(Json{{"sculpt_dscr", 0.0}}));
}

}  // namespace
}  // namespace trevna::engine
