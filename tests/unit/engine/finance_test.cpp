/*
 * Checks the finance functions on short cash-flow vectors whose results can be worked out by hand.
 * Index 0 is the first year and is not discounted unless an offset is given, and a measure that
 * does not exist comes back as NaN, not as an error. The loan life cover test is the exception: it
 * needs a full model run for its cash flows and debt.
 */
#include "engine/finance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/model.h"

namespace trevna::engine {
namespace {

TEST(Timeline, MarksConstructionAndOperatingYears) {
  Params p;
  p.construct_period = 2;
  const Timeline tl = build_timeline(p, 5, 3);
  EXPECT_EQ(tl.yr, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(tl.is_constr, (std::vector<int>{1, 1, 0, 0, 0}));
  EXPECT_EQ(tl.is_op, (std::vector<int>{0, 0, 1, 1, 1}));
  // `k` numbers the operating years from 1 and stays 0 during construction, so with two
  // construction years the third year has k = 1.
  EXPECT_EQ(tl.k, (std::vector<int>{0, 0, 1, 2, 3}));
}

TEST(Npv, DiscountsFromTheFirstElementWithOffset) {
  EXPECT_NEAR(npv(0.1, std::vector<double>{-100, 110}), 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(npv(0.1, std::vector<double>{-100, 60, 60}), -100 + 60 / 1.1 + 60 / std::pow(1.1, 2));
  // Offset 1 moves the first flow one year out: 110 / 1.1 = 100.
  EXPECT_DOUBLE_EQ(npv(0.1, std::vector<double>{110}, 1), 100.0);
}

TEST(Irr, FindsTheRateThatZeroesTheNpv) {
  struct Case {
    std::vector<double> cfs;
    double rate;
  };
  const Case cases[] = {
      {{-100, 110}, 0.1},
      {{-100, 60, 60}, 0.13066238629180748},                          // 60x² + 60x = 100 with x = 1/(1+r)
      {{-1000, 300, 420, 380, 250, -50, 90}, 0.14282066200286774},    // a late outflow, still one root
      {{-100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50}, -0.06696700846319259},  // 0.5^(1/10) − 1: a loss
  };
  for (const Case& c : cases) EXPECT_NEAR(irr(c.cfs), c.rate, 1e-12) << c.rate;
}

TEST(Irr, NaNWithoutASignChangeAtTheEndsOfTheSearch) {
  // Flows of one sign have no rate that brings their NPV to zero.
  EXPECT_TRUE(std::isnan(irr(std::vector<double>{100, 10})));
  EXPECT_TRUE(std::isnan(irr(std::vector<double>{-100, -10})));
  // Roots at 10 % and 20 %, but the NPV is negative at both ends of [−95 %, 1000 %].
  EXPECT_TRUE(std::isnan(irr(std::vector<double>{-100, 230, -132})));
}

TEST(Mirr, CompoundsAndDiscountsSeparately) {
  // The inflow of 50 earns 10 % for one year and becomes 55; with the final 60 that makes 115
  // against an outlay of 100 over two years.
  EXPECT_DOUBLE_EQ(mirr(std::vector<double>{-100, 50, 60}, 0.1, 0.1), std::sqrt(115.0 / 100.0) - 1);
  // The rate needs at least two flows, with both an outflow and an inflow among them.
  EXPECT_TRUE(std::isnan(mirr(std::vector<double>{-100}, 0.1, 0.1)));
  EXPECT_TRUE(std::isnan(mirr(std::vector<double>{100, 50}, 0.1, 0.1)));
  EXPECT_TRUE(std::isnan(mirr(std::vector<double>{-100, -50}, 0.1, 0.1)));
}

TEST(Payback, InterpolatesInsideTheCrossingYear) {
  struct Case {
    std::vector<double> cfs;
    double expected;
  };
  // Years count from 1. In the first case the running total is -100, -40, 20, so two full years
  // pass and 40 of the third year's 60 is needed. In the third it falls to -150 before 200 comes
  // in: 2 + 150 / 200 = 2.75.
  const Case cases[] = {
      {{-100, 60, 60}, 2 + 40.0 / 60.0},
      {{-100, 50, 50}, 3.0},  // reaches exactly 0 at index 2
      {{-100, -50, 200}, 2.75},
      {{-100, 0, 100}, 3.0},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_DOUBLE_EQ(payback(cases[i].cfs), cases[i].expected) << i;
  // The total ends at -80 and never recovers, so there is no payback year.
  EXPECT_TRUE(std::isnan(payback(std::vector<double>{-100, 10, 10})));
  // index 0 never counts, even when non-negative
  EXPECT_DOUBLE_EQ(payback(std::vector<double>{5, 0}), 1.0);
}

TEST(Annuity, ConstantPaymentOrEqualSplitAtZeroRate) {
  const double g = std::pow(1.05, 10);
  EXPECT_DOUBLE_EQ(annuity_principal(1000, 0.05, 10), 1000 * 0.05 * g / (g - 1));
  // At rate 0 the annuity formula becomes 0 / 0, so the loan is split evenly: 1000 / 10.
  EXPECT_DOUBLE_EQ(annuity_principal(1000, 0.0, 10), 100.0);
}

TEST(Llcr, DiscountsRepaymentYearsAtDebtRateWhenNoRateGiven) {
  const ModelResult m = compute(Json::object());
  double pv = 0;
  // Repayment starts at index `t`, and its first year is already discounted by one full year.
  for (int j = 0; j < 10; ++j) pv += m.cfads[static_cast<size_t>(m.t + j)] / std::pow(1.07, j + 1);
  EXPECT_DOUBLE_EQ(llcr(m), pv / m.debt);
  // A rate of 0 means "not given" and selects the debt rate of 7 %; it does not switch discounting
  // off.
  EXPECT_DOUBLE_EQ(llcr(m, 0.0), llcr(m, 0.07));
}

}  // namespace
}  // namespace trevna::engine
