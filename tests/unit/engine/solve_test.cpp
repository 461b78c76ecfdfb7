#include "engine/solve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace trevna::engine {
namespace {

struct RootCase {
  std::string name;
  std::function<double(double)> f;
  RootSearch search;
  double root;
};

class FindRoot : public ::testing::TestWithParam<RootCase> {};

TEST_P(FindRoot, BracketsAndRefinesToTolerance) {
  const RootCase& c = GetParam();
  const RootResult r = find_root(c.f, c.search);
  ASSERT_TRUE(r.found) << c.name;
  EXPECT_LE(std::abs(r.fx), c.search.tolerance) << c.name;
  EXPECT_NEAR(r.x, c.root, 1e-8) << c.name;
  EXPECT_DOUBLE_EQ(r.fx, c.f(r.x)) << c.name;
  EXPECT_LT(r.evaluations, 80) << c.name;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, FindRoot,
    ::testing::Values(
        RootCase{
            "cubic", [](double x) { return x * x * x - 2.0; }, {0.0, -10.0, 10.0, 1e-12}, std::cbrt(2.0)},
        RootCase{"decreasing",
                 [](double x) { return std::cos(x) - x; },
                 {3.0, -5.0, 5.0, 1e-12},
                 0.7390851332151607},
        // Two roots, 2 and 4: the one nearer the start comes first.
        RootCase{"nearest of two",
                 [](double x) { return (x - 3.0) * (x - 3.0) - 1.0; },
                 {0.0, 0.0, 100.0, 1e-12},
                 2.0},
        RootCase{"nearest from above",
                 [](double x) { return (x - 3.0) * (x - 3.0) - 1.0; },
                 {3.5, 0.0, 100.0, 1e-12},
                 4.0},
        // Not a number below 1 (a rate of return without an answer) carries no sign.
        RootCase{"undefined region",
                 [](double x) { return x < 1.0 ? kNaN : x - 2.0; },
                 {0.0, 0.0, 10.0, 1e-12},
                 2.0},
        // A narrow dip that the doubling steps from the start jump over.
        RootCase{"narrow dip",
                 [](double x) { return std::abs(x - 7.3) < 0.5 ? std::abs(x - 7.3) - 0.25 : 1.0; },
                 {0.0, 0.0, 10.0, 1e-12},
                 7.05},
        RootCase{"start outside the range", [](double x) { return x - 4.0; }, {-20.0, 1.0, 5.0, 1e-12}, 4.0},
        // Undefined below 9.5 and the root between the last two points of the
        // even scan: only the scan's last point, the upper end, brackets it.
        RootCase{"root near the upper end",
                 [](double x) { return x < 9.5 ? kNaN : x - 9.9; },
                 {0.0, 0.0, 10.0, 1e-12},
                 9.9},
        // Undefined between 0.3 and 0.7, the root at 0.8 beyond that gap: the
        // first refinement step and the bracket's midpoint both fall into it.
        RootCase{"root behind an undefined gap",
                 [](double x) { return x < 0.3   ? -1.0
                                       : x < 0.7 ? kNaN
                                                 : 10.0 * (x - 0.8); },
                 {0.0, 0.0, 1.0, 1e-12},
                 0.8},
        // The only root is the upper end itself, met exactly.
        RootCase{"root at the upper end",
                 [](double x) { return x < 9.5 ? kNaN : 10.0 - x; },
                 {0.0, 0.0, 10.0, 1e-12},
                 10.0}),
    [](const auto& test_info) {
      std::string name = test_info.param.name;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

TEST(FindRoot, SmoothRootsConvergeFasterThanBisection) {
  // Brent's step keeps the better end as its estimate: on smooth functions it
  // needs a few evaluations after the bracket where halving would need about 50.
  const double kPayment = 12.0;
  auto npv = [&](double r) {  // 100 now against 12 a year for 20 years: the rate of return
    double v = -100.0;
    for (int k = 1; k <= 20; ++k) v += kPayment / std::pow(1.0 + r, k);
    return v;
  };
  struct Case {
    std::string name;
    std::function<double(double)> f;
    RootSearch search;
  };
  const Case cases[] = {
      {"cubic", [](double x) { return x * x * x - 2.0; }, {0.0, -10.0, 10.0, 1e-12}},
      {"exponential", [](double x) { return std::exp(x) - 10.0; }, {0.0, -10.0, 10.0, 0.0}},
      {"rate of return", npv, {0.08, -0.5, 1.0, 1e-9}},
  };
  for (const Case& c : cases) {
    const RootResult r = find_root(c.f, c.search);
    EXPECT_TRUE(r.found) << c.name;
    EXPECT_LE(r.evaluations, 25) << c.name;
  }
}

TEST(FindRootFailure, NoSignChangeReportsTheObservedRange) {
  const RootResult r = find_root([](double x) { return x * x + 1.0; }, {2.0, -5.0, 5.0, 1e-12});
  EXPECT_FALSE(r.found);
  EXPECT_DOUBLE_EQ(r.f_max, 26.0);  // both ends are sampled
  EXPECT_NEAR(r.f_min, 1.0, 0.05);
  EXPECT_NEAR(r.x, 0.0, 0.2);  // the closest approach
}

// Below 0.3 the value is -1, above 0.6 it is +1, in between it cannot be
// computed: the sign changes only across the gap, so there is no root to report.
TEST(FindRootFailure, ASignChangeAcrossAnUndefinedGapIsNoRoot) {
  const auto f = [](double x) { return x < 0.3 ? -1.0 : x > 0.6 ? 1.0 : kNaN; };
  for (const double start : {0.0, 0.45, 1.0}) {
    const RootResult r = find_root(f, {start, 0.0, 1.0, 1e-12});
    EXPECT_FALSE(r.found) << start;
    ASSERT_TRUE(r.crossed) << start;
    // The bracket left holds the gap, its ends defined and of opposite sign.
    EXPECT_LT(r.cross_lo, 0.3) << start;
    EXPECT_GT(r.cross_hi, 0.6) << start;
    EXPECT_EQ(f(r.cross_lo) * f(r.cross_hi), -1.0) << start;
    EXPECT_EQ(std::abs(r.fx), 1.0) << start;
    EXPECT_LE(r.evaluations, 200) << start;
  }
  // Inf carries no sign either.
  const auto g = [](double x) { return x < 0.3 ? -1.0 : x > 0.6 ? 1.0 : HUGE_VAL; };
  const RootResult r = find_root(g, {0.0, 0.0, 1.0, 1e-12});
  EXPECT_FALSE(r.found);
  EXPECT_TRUE(r.crossed);
}

// A true jump (no value in between at all, down to rounding) is found, with
// f there far from zero: the caller tells a jump from a root by fx.
TEST(FindRootFailure, AJumpIsFoundWithItsDistance) {
  const RootResult r = find_root([](double x) { return x < 0.5 ? -1.0 : 1.0; }, {0.0, 0.0, 1.0, 1e-12});
  ASSERT_TRUE(r.found);
  EXPECT_FALSE(r.crossed);
  EXPECT_NEAR(r.x, 0.5, 1e-15);
  EXPECT_EQ(std::abs(r.fx), 1.0);
}

TEST(FindRootFailure, NeverFiniteHasNoRange) {
  const RootResult r = find_root([](double) { return kNaN; }, {1.0, 0.0, 2.0, 1e-12});
  EXPECT_FALSE(r.found);
  EXPECT_TRUE(std::isnan(r.f_min));
  EXPECT_TRUE(std::isnan(r.f_max));
}

TEST(FindRootFailure, StopsAtTheEvaluationBudget) {
  int calls = 0;
  const RootResult r = find_root(
      [&](double) {
        ++calls;
        return 1.0;
      },
      {0.0, 0.0, 1e9, 1e-12, 25});
  EXPECT_FALSE(r.found);
  EXPECT_EQ(calls, 25);
  EXPECT_EQ(r.evaluations, 25);
}

}  // namespace
}  // namespace trevna::engine
