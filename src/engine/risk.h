// Monte Carlo risk analysis: sampling of uncertain inputs, parallel runs of the
// model and the statistics of their metrics.
//
// Every run draws its random numbers from a counter-based generator keyed by
// (seed, run index, draw index), and every run writes its metrics into its own
// slot, so the results do not depend on how many threads did the work.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "engine/model.h"
#include "engine/params.h"

namespace trevna::engine {

enum class Distribution { Normal, Triangular, Uniform };

// One uncertain input, in the field's engine units (fractions for rates).
// Normal: a = mean, b = standard deviation. Triangular: a = low, b = mode,
// c = high. Uniform: a = low, b = high. `lower`/`upper` are the range rule of
// the field: a run that draws outside them is counted, not run.
struct UncertainInput {
  std::string key;
  Distribution distribution = Distribution::Normal;
  double a = 0.0, b = 0.0, c = 0.0;
  double lower = -kInf, upper = kInf;
};

// A correlation between two inputs (indexes into the input list) on their
// normal scores: a Gaussian copula. `rho` is the correlation of the two
// standard normals the draws are made from, not a rank (Spearman) correlation;
// the inputs themselves keep their own distributions.
struct InputCorrelation {
  std::size_t first = 0, second = 1;
  double rho = 0.0;
};

struct RiskPlan {
  Params base;  // the parameter set every run starts from
  std::vector<UncertainInput> inputs;
  std::optional<InputCorrelation> correlation;
  std::uint64_t seed = 1;
  std::size_t runs = 10000;
  unsigned threads = 0;  // 0: every core
};

// The metrics a risk run follows, in answer order.
inline constexpr std::string_view RISK_METRICS[] = {"project_irr", "equity_irr", "project_npv",
                                                    "equity_npv",  "min_dscr",   "lcoe"};
inline constexpr std::size_t kRiskMetricCount = std::size(RISK_METRICS);

// Progress and cancel shared with whoever watches a run.
struct RiskControl {
  std::atomic<std::size_t> done{0};
  std::atomic<bool> cancel{false};
};

// The raw outcome: one value per metric per run (NaN where the run was not
// made or the metric does not exist), and why runs were not made. An IRR
// that no rate of the search solves is -inf when the flows are worth less
// than nothing at every rate of it (they never pay back the outlay) and +inf
// when worth more at every rate; a minimum DSCR without debt service is the
// model's ±inf. Ordered this way they count in the shares below a threshold.
struct RiskOutcome {
  std::size_t runs = 0;
  std::size_t out_of_range = 0;  // a drawn input broke its range rule
  std::size_t rejected = 0;      // the model rejected the drawn parameter set
  bool cancelled = false;
  std::vector<std::vector<double>> values;  // [metric][run]
};

// Draws the inputs of run `run`: one value per input, in input order.
std::vector<double> draw_inputs(const RiskPlan& plan, std::size_t run);

// An IRR that irr() found no rate for, placed by the present value of the
// flows at both ends of its search (-95 % and 1000 %): -inf when it is
// negative at both (the flows never pay back the outlay, whatever the rate),
// +inf when positive at both (there is no outlay to pay back), NaN when the
// flows are not finite or are nothing at all.
double irr_beyond_search(const std::vector<double>& cfs);

// Runs the model `plan.runs` times on a small pool of threads. `control` may
// be null. Throws InputError for a plan that cannot be run (unknown key, bad
// distribution, correlation out of range).
RiskOutcome run_risk(const RiskPlan& plan, RiskControl* control = nullptr);

// Percentile convention used everywhere in risk answers: "Px" is the value
// that x % of the runs reach or exceed, the exceedance convention of energy
// yield reports (P90 is the low value, P10 the high one). On the n values
// sorted ascending it is
// the nearest-rank value v[k] with k = ceil((1 - x/100) * n) - 1, clamped to
// [0, n - 1]. Values are the metric's existing (finite) values only.
double exceedance_value(std::vector<double>& values, double x);

// The percentile of a metric a lender takes as its conservative case: "p90"
// (the low value) where more is better (returns, values, cover), "p10" (the
// high value) for a cost such as the LCOE.
std::string_view lender_case(std::string_view metric);

// Statistics of one metric: {metric, count, missing, minus_inf, plus_inf,
// better, lender_case, mean, std, p10, p50, p90, p99, min, max, histogram:
// {edges, counts}, exceedance: [[x, value], ...]}. Every figure is taken over
// the `count` finite values; `missing` counts the rest, of which `minus_inf`
// and `plus_inf` are the infinite ones (see RiskOutcome). `better` is "higher"
// or "lower". `std` is the sample standard deviation (n − 1); nulls where no
// value exists.
Json metric_statistics(std::string_view metric, const std::vector<double>& values, std::size_t bins = 30);
// Share of the ordered values (finite or infinite, not NaN) strictly below
// `threshold`, with how many values it is taken over (NaN share when none).
struct Share {
  double share = kNaN;
  std::size_t over = 0;
};
Share share_below(const std::vector<double>& values, double threshold);

}  // namespace trevna::engine
