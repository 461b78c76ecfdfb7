#include "engine/risk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "base/errors.h"

namespace trevna::engine {
namespace {

// The meaning of a, b and c changes with the distribution: mean and standard deviation here, the
// two ends for Uniform, and low, mode and high for Triangular.
UncertainInput normal(std::string key, double mean, double sd) {
  return {.key = std::move(key), .distribution = Distribution::Normal, .a = mean, .b = sd};
}

std::vector<double> metric(const RiskOutcome& out, std::string_view name) {
  for (std::size_t k = 0; k < kRiskMetricCount; ++k)
    if (RISK_METRICS[k] == name) return out.values[k];
  // An unknown name gives an empty column, whose percentile is NaN, so the comparisons made on it
  // fail instead of passing by accident.
  return {};
}

TEST(RiskPercentile, ExceedanceConventionOnNearestRank) {
  // Px is the value reached or exceeded in x % of the runs.
  struct Case {
    double x;
    double expected;
  };
  // The expected values follow the ascending rank ceil((100 - x) / 100 * n). With n = 10, P85
  // gives ceil(1.5) = 2, P99 gives ceil(0.1) = 1 and P1 gives ceil(9.9) = 10.
  for (const Case c :
       {Case{90, 1}, Case{50, 5}, Case{10, 9}, Case{99, 1}, Case{1, 10}, Case{95, 1}, Case{85, 2}}) {
    // Rebuilt unsorted for each case, so no case can lean on an order left by an earlier one.
    std::vector<double> v = {7, 3, 10, 1, 5, 9, 2, 8, 4, 6};
    EXPECT_EQ(exceedance_value(v, c.x), c.expected) << "P" << c.x;
  }
  std::vector<double> none;
  EXPECT_TRUE(std::isnan(exceedance_value(none, 50)));
}

TEST(RiskStatistics, KnownSampleOfRuns) {
  // Mean 5, squares about the mean 32 over 8 existing runs: sample standard
  // deviation sqrt(32 / 7); the missing run is counted, not used.
  const Json stats = metric_statistics("project_irr", {2, 4, 4, 4, 5, 5, 7, 9, kNaN});
  EXPECT_EQ(stats["count"], 8);
  EXPECT_EQ(stats["missing"], 1);
  EXPECT_DOUBLE_EQ(stats["mean"].get<double>(), 5.0);
  // Dividing by 8 instead of 7 would give exactly 2, so this value, about 2.138, tells the sample
  // deviation from the population one.
  EXPECT_DOUBLE_EQ(stats["std"].get<double>(), std::sqrt(32.0 / 7.0));
  EXPECT_EQ(stats["min"], 2.0);
  EXPECT_EQ(stats["max"], 9.0);
}

TEST(RiskStatistics, TheLendersCaseIsTheLowValueOfAReturnAndTheHighValueOfACost) {
  // P90 is reached or exceeded in 90 % of the runs: the low value. A lender
  // fears a low return or cover but a high cost.
  for (const auto& [metric, lender, better] : {std::tuple{"project_irr", "p90", "higher"},
                                               {"equity_npv", "p90", "higher"},
                                               {"min_dscr", "p90", "higher"},
                                               {"lcoe", "p10", "lower"}}) {
    const Json stats = metric_statistics(metric, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_EQ(stats["lender_case"], lender) << metric;
    EXPECT_EQ(stats["better"], better) << metric;
    EXPECT_EQ(stats[lender].get<double>(), std::string_view(lender) == "p10" ? 9.0 : 1.0) << metric;
  }
}

TEST(RiskStatistics, ShareBelowAHurdleCountsEveryRunThatCanBeOrdered) {
  // Six ordered runs: four IRRs, one whose flows never pay back (-inf, below
  // any hurdle) and one without outlay (+inf, below none); the run without a
  // value at all is left out. A run exactly at the hurdle is not below it.
  const std::vector<double> irr = {0.05, 0.08, kNaN, 0.12, 0.10, kInf, -kInf};
  struct Case {
    double hurdle;
    std::size_t below;
  };
  for (const Case c : {Case{0.08, 2}, Case{0.081, 3}, Case{0.2, 5}, Case{0.05, 1}, Case{-1e300, 1}}) {
    const Share s = share_below(irr, c.hurdle);
    EXPECT_EQ(s.over, 6u) << c.hurdle;
    EXPECT_DOUBLE_EQ(s.share, static_cast<double>(c.below) / 6.0) << c.hurdle;
  }
  const Share none = share_below({kNaN, kNaN}, 0.08);
  EXPECT_TRUE(std::isnan(none.share));
  EXPECT_EQ(none.over, 0u);
}

TEST(RiskDraw, NormalDrawIsTheExactQuantileOfTheUniformDraw) {
  // The same seed, run and draw index give the same uniform u to either
  // distribution, so the standard normal drawn must satisfy Phi(z) = u to
  // rounding, in the body and in both tails.
  RiskPlan uniform, standard;
  uniform.inputs = {{.key = "debt_rate", .distribution = Distribution::Uniform, .a = 0.0, .b = 1.0}};
  standard.inputs = {normal("debt_rate", 0.0, 1.0)};
  uniform.seed = standard.seed = 7;
  double lowest = 1, highest = 0;
  for (std::size_t run = 0; run < 4000; ++run) {
    const double u = draw_inputs(uniform, run)[0];
    const double z = draw_inputs(standard, run)[0];
    lowest = std::min(lowest, u);
    highest = std::max(highest, u);
    // Phi(z) is written with erfc(-z / sqrt(2)) because 1 + erf would lose digits to cancellation
    // in the lower tail.
    ASSERT_NEAR(0.5 * std::erfc(-z / std::sqrt(2.0)), u, 1e-14) << "run " << run;
  }
  // Guards the coverage of the loop: about 97 of 4000 draws are expected in each tail, and without
  // any there the check above would say nothing about the tails.
  EXPECT_LT(lowest, 0.02425);  // the tails use their own approximation
  EXPECT_GT(highest, 1 - 0.02425);
}

TEST(RiskRun, ZeroSpreadGivesTheDeterministicResultAtEveryPercentile) {
  RiskPlan plan;
  // Each distribution is shrunk to a point in its own way. For the triangular one the textbook
  // split point (b - a) / (c - a) becomes 0 / 0, yet the draw must still be 0.4015.
  plan.inputs = {normal("actual_gen_hours", 1542.0, 0.0),
                 {.key = "benchmark_tariff",
                  .distribution = Distribution::Triangular,
                  .a = 0.4015,
                  .b = 0.4015,
                  .c = 0.4015},
                 {.key = "debt_rate", .distribution = Distribution::Uniform, .a = 0.07, .b = 0.07}};
  plan.runs = 300;
  const RiskOutcome out = run_risk(plan);
  const Metrics base = compute(DEFAULTS).metrics;
  for (std::size_t k = 0; k < kRiskMetricCount; ++k) {
    const double expected = *find_metric(base, RISK_METRICS[k]);
    const Json stats = metric_statistics(RISK_METRICS[k], out.values[k]);
    // Exact equality is possible because these figures pick the value of one run, with no
    // averaging or interpolation between runs.
    for (auto p : {"p10", "p50", "p90", "p99", "min", "max"})
      EXPECT_EQ(stats[p].get<double>(), expected) << RISK_METRICS[k] << " " << p;
    // The mean and spread only carry the rounding of the sum.
    EXPECT_NEAR(stats["mean"].get<double>(), expected, 1e-12 * std::abs(expected));
    EXPECT_NEAR(stats["std"].get<double>(), 0.0, 1e-12 * std::abs(expected));
  }
}

TEST(RiskRun, FixedSeedGivesIdenticalResultsOnOneAndTwoThreads) {
  RiskPlan plan;
  plan.inputs = {
      normal("actual_gen_hours", 1542.0, 100.0),
      {.key = "epc_price_station", .distribution = Distribution::Triangular, .a = 2.7, .b = 2.9, .c = 3.3},
      {.key = "debt_rate", .distribution = Distribution::Uniform, .a = 0.06, .b = 0.08}};
  // The first two numbers are positions in inputs, so reordering the list would link a different
  // pair. Here a normal input is tied to a triangular one.
  plan.correlation = InputCorrelation{0, 1, -0.5};
  plan.runs = 1000;
  plan.seed = 42;
  plan.threads = 1;
  const RiskOutcome one = run_risk(plan);
  plan.threads = 2;
  const RiskOutcome two = run_risk(plan);
  for (std::size_t k = 0; k < kRiskMetricCount; ++k)
    for (std::size_t run = 0; run < plan.runs; ++run) {
      const double a = one.values[k][run], b = two.values[k][run];
      // NaN never equals itself, so a run missing on both sides has to be accepted explicitly.
      // Comparing by run index also catches results stored in the order threads finish.
      ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << RISK_METRICS[k] << " run " << run;
    }
  plan.seed = 43;
  // Without this, a seed that was ignored would still pass the comparison above.
  EXPECT_NE(run_risk(plan).values[0], one.values[0]);
}

TEST(RiskRun, SmallSpreadOfHoursCentresOnTheBaseIrrWithP90BelowP50) {
  RiskPlan plan;
  plan.inputs = {normal("actual_gen_hours", 1542.0, 15.0)};
  plan.runs = 2000;
  const RiskOutcome out = run_risk(plan);
  const double base = compute(DEFAULTS).metrics.project_irr;
  std::vector<double> irr = metric(out, "project_irr");
  const double p50 = exceedance_value(irr, 50), p90 = exceedance_value(irr, 90);
  EXPECT_NEAR(p50, base, 0.0005);
  // P90 is reached in more of the runs than P50, so it is the lower, more cautious figure.
  EXPECT_LT(p90, p50);
  // Both counters are unsigned, so a zero sum means that each is zero.
  EXPECT_EQ(out.out_of_range + out.rejected, 0u);
}

TEST(RiskStatistics, AnIrrBeyondTheSearchIsPlacedByItsFlows) {
  struct Case {
    std::vector<double> flows;
    double expected;  // -inf: never pays back; +inf: nothing to pay back; NaN: no order
  };
  const Case cases[] = {
      {{-100, -10, -5}, -kInf},  // never positive
      {{-100, 1}, -kInf},        // an IRR of -99 %, below the search
      {{10, 5}, kInf},           // no outlay
      {{0, 0, 0}, kNaN},         // nothing at all
      {{-100, kInf}, kNaN},      // not a number the search can use
      {{-100, 60, 60}, kNaN},    // an IRR exists: not beyond the search
  };
  for (const auto& c : cases) {
    const double got = irr_beyond_search(c.flows);
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(got)) << c.flows[0] << " " << c.flows[1];
    else
      EXPECT_EQ(got, c.expected) << c.flows[0] << " " << c.flows[1];
  }
}

TEST(RiskRun, RunsWhoseEquityFlowsNeverTurnPositiveCountBelowTheHurdle) {
  // O&M at 1 % to 40 % of the investment: above about a quarter the equity
  // flows are negative in every year and no IRR exists. Counted run by run on
  // the model itself, such a run is below the hurdle like a low IRR.
  RiskPlan plan;
  plan.inputs = {{.key = "om_cost_pct", .distribution = Distribution::Uniform, .a = 0.01, .b = 0.40}};
  plan.runs = 40;
  plan.seed = 3;
  const double hurdle = 0.08;
  std::size_t below = 0, never_positive = 0, above = 0;
  for (std::size_t run = 0; run < plan.runs; ++run) {
    Params p = plan.base;
    p.om_cost_pct = draw_inputs(plan, run)[0];
    const ModelResult m = compute(p);
    const bool no_irr = std::isnan(m.metrics.equity_irr);
    const bool all_negative = std::ranges::all_of(m.cf_equity, [](double cf) { return cf <= 0; });
    ASSERT_TRUE(!no_irr || all_negative) << "run " << run;
    never_positive += no_irr;
    below += no_irr || m.metrics.equity_irr < hurdle;
    above += !no_irr && m.metrics.equity_irr >= hurdle;
  }
  ASSERT_GT(never_positive, 0u);
  ASSERT_GT(above, 0u);

  const RiskOutcome out = run_risk(plan);
  const std::vector<double> irr = metric(out, "equity_irr");
  const Share share = share_below(irr, hurdle);
  EXPECT_EQ(share.over, plan.runs);
  EXPECT_DOUBLE_EQ(share.share, static_cast<double>(below) / static_cast<double>(plan.runs));
  const Json stats = metric_statistics("equity_irr", irr);
  EXPECT_EQ(stats["count"], plan.runs - never_positive);
  EXPECT_EQ(stats["minus_inf"], never_positive);
}

TEST(RiskDraw, DistributionsStayInTheirSupportAndCorrelationLinksThePair) {
  RiskPlan plan;
  plan.inputs = {
      normal("actual_gen_hours", 1500.0, 100.0),
      normal("market_price", 0.4, 0.04),
      {.key = "epc_price_station", .distribution = Distribution::Triangular, .a = 2.0, .b = 2.2, .c = 3.0},
      {.key = "debt_rate", .distribution = Distribution::Uniform, .a = 0.05, .b = 0.06}};
  plan.correlation = InputCorrelation{0, 1, 1.0};
  double sum_tri = 0;
  const int n = 4000;
  for (int run = 0; run < n; ++run) {
    const std::vector<double> v = draw_inputs(plan, static_cast<std::size_t>(run));
    // rho = 1: market price moves exactly with the hours' standard normal.
    EXPECT_NEAR((v[1] - 0.4) / 0.04, (v[0] - 1500.0) / 100.0, 1e-9);
    ASSERT_GE(v[2], 2.0);
    ASSERT_LE(v[2], 3.0);
    ASSERT_GE(v[3], 0.05);
    // The uniform range is half-open: the lower end may be drawn, the upper end may not.
    ASSERT_LT(v[3], 0.06);
    sum_tri += v[2];
  }
  // The mean is 2.4. One draw has a standard deviation of about 0.216, so the average of 4000 has
  // about 0.0034, and the tolerance is roughly three times that.
  EXPECT_NEAR(sum_tri / n, (2.0 + 2.2 + 3.0) / 3, 0.01);  // triangular mean
}

TEST(RiskRun, OutOfRangeDrawsAreCountedAndCancelStopsTheRun) {
  RiskPlan plan;
  UncertainInput hours{.key = "actual_gen_hours",
                       .distribution = Distribution::Uniform,
                       .a = 8000,
                       .b = 9000,
                       .lower = 0,
                       .upper = 8760};
  plan.inputs = {hours};
  plan.runs = 400;
  const RiskOutcome out = run_risk(plan);
  // The expected count is 400 * 240 / 1000 = 96 with a standard deviation of about 8.5, so both
  // bounds lie more than four deviations away.
  EXPECT_GT(out.out_of_range, 60u);  // 24 % of the draws lie above a year's hours
  EXPECT_LT(out.out_of_range, 140u);
  std::size_t missing = 0;
  for (double v : out.values[0]) missing += std::isnan(v);
  // Not an equality, since a run can also lack this metric for another reason than an out-of-range
  // draw.
  EXPECT_GE(missing, out.out_of_range);

  RiskControl control;
  // Set before the run starts, so the outcome does not depend on timing.
  control.cancel = true;
  EXPECT_TRUE(run_risk(plan, &control).cancelled);
}

TEST(RiskRun, RefusesPlansThatCannotBeRun) {
  auto refuses = [](RiskPlan plan) { EXPECT_THROW(run_risk(plan), InputError); };
  RiskPlan plan;
  plan.inputs = {normal("no_such_key", 1, 1)};
  refuses(plan);
  plan.inputs = {normal("actual_gen_hours", 1500, -1)};
  refuses(plan);
  // The mode, 2, lies below the low end, 3.
  plan.inputs = {
      {.key = "epc_price_station", .distribution = Distribution::Triangular, .a = 3, .b = 2, .c = 4}};
  refuses(plan);
  // Both inputs are valid here, which leaves the correlation of 1.5 as the only ground for
  // refusal.
  plan.inputs = {normal("actual_gen_hours", 1500, 1), normal("debt_rate", 0.07, 0.01)};
  plan.correlation = InputCorrelation{0, 1, 1.5};
  refuses(plan);
}

}  // namespace
}  // namespace trevna::engine
