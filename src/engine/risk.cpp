/*
 * Runs the annual model many times on randomly drawn inputs and reduces the results to statistics.
 * run_risk checks the plan, then lets threads claim blocks of runs; a run draws its inputs, sets
 * them on a copy of the base parameters, calls compute and stores the metrics in its own slots.
 * Draws depend only on seed, run and input position, so the thread count does not change a
 * finished run's numbers. metric_statistics, share_below and exceedance_value work afterwards on
 * plain lists of values.
 */
#include "engine/risk.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <thread>
#include <variant>

#include "base/errors.h"
#include "engine/finance.h"

namespace trevna::engine {
namespace {

// SplitMix64's finaliser: a bijective mix of 64 bits.
std::uint64_t mix64(std::uint64_t x) {
  // Arithmetic wraps modulo 2^64, and every step can be undone, so different inputs give different
  // outputs.
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// Counter-based uniform draw in (0, 1): a pure function of (seed, run, draw),
// so any thread can produce any run's numbers.
double uniform01(std::uint64_t seed, std::uint64_t run, std::uint64_t draw) {
  // Mixing again between seed, run and draw keeps the three from simply cancelling out under xor.
  // For a fixed seed and run, different draws give different bits.
  const std::uint64_t bits = mix64(mix64(mix64(seed) ^ run) ^ (draw * 0xD1B54A32D192ED03ULL));
  return (static_cast<double>(bits >> 11) + 0.5) * 0x1.0p-53;
}

double normal_cdf(double z) {
  // erfc keeps small lower-tail probabilities accurate, where 1 minus a value near 1 would lose
  // its digits.
  return 0.5 * std::erfc(-z / std::sqrt(2.0));
}

// Inverse of the standard normal distribution function: Acklam's rational
// approximation (relative error 1.15e-9) refined by one Halley step to full
// double precision.
double normal_quantile(double u) {
  static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                                 1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
  static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                 6.680131188771972e+01, -1.328068155288572e+01};
  static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                 -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
  static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                 3.754408661907416e+00};
  // Below this probability, and above 1 minus it, the tail formula in sqrt(-2 ln u) applies;
  // between them a ratio of polynomials in u - 0.5 does. At u = 0.5, q is 0 and so is x.
  constexpr double low = 0.02425;
  double x;
  if (u < low) {
    const double q = std::sqrt(-2 * std::log(u));
    x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
        ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  } else if (u <= 1 - low) {
    const double q = u - 0.5, r = q * q;
    x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
        (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
  } else {
    // By symmetry the upper tail is the lower one taken at 1 - u with the sign turned.
    const double q = std::sqrt(-2 * std::log(1 - u));
    x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
        ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  }
  // `e` is the error in probability. Dividing it by the normal density at x, done here as a
  // multiplication, gives the Newton step, which the last line corrects for curvature.
  const double e = normal_cdf(x) - u;
  const double step = e * std::sqrt(2 * M_PI) * std::exp(x * x / 2);
  return x - step / (1 + x * step / 2);
}

// The value of `in` at cumulative probability `u` (or standard normal `z`
// for a normal input, which keeps the copula exact).
double input_value(const UncertainInput& in, double u, double z) {
  switch (in.distribution) {
    case Distribution::Normal:
      return in.a + in.b * z;
    case Distribution::Uniform:
      return in.a + (in.b - in.a) * u;
    case Distribution::Triangular: {
      const double low = in.a, mode = in.b, high = in.c, width = high - low;
      if (!(width > 0)) return low;
      // Inverts the two parabolic halves of the distribution function, which meet at the mode.
      // With low 0, mode 2 and high 10, u = 0.05 gives sqrt(0.5 * 2) = 1, and u = 0.2 gives 10 -
      // sqrt(8 * 8) = 2.
      if (u * width < mode - low) return low + std::sqrt(u * width * (mode - low));
      return high - std::sqrt((1 - u) * width * (high - mode));
    }
  }
  return kNaN;
}

// Must run before any draw: run_risk relies on it for keys that exist, have a numeric type and
// carry ordered distribution values.
void check_plan(const RiskPlan& plan) {
  // The codes and templates of these messages are the catalog's (schema/messages.h).
  auto fail = [](const char* code, const std::string& message, Json args = Json::object()) {
    throw InputError("ValueError", message, code, std::move(args));
  };
  if (plan.runs < 1) fail("risk.too_few_runs", "模拟次数必须至少为 1");
  for (const auto& in : plan.inputs) {
    const ParamField* field = find_param(in.key);
    if (!field || (field->type != ParamType::Real && field->type != ParamType::Integer))
      fail("risk.bad_input", "不能作为不确定输入的参数：" + in.key, {{"key", in.key}});
    if (!std::isfinite(in.a) || !std::isfinite(in.b) || !std::isfinite(in.c))
      fail("risk.not_finite", "分布参数必须是有限数：" + in.key, {{"key", in.key}});
    // Equality is allowed, so an input may be fixed by giving it zero spread.
    const bool ok = in.distribution == Distribution::Normal       ? in.b >= 0
                    : in.distribution == Distribution::Triangular ? in.a <= in.b && in.b <= in.c
                                                                  : in.a <= in.b;
    if (!ok) fail("risk.unreasonable", "分布参数不合理：" + in.key, {{"key", in.key}});
  }
  if (const auto& c = plan.correlation) {
    if (c->first >= plan.inputs.size() || c->second >= plan.inputs.size() || c->first == c->second)
      fail("risk.correlation_pair", "相关性须指定两个不同的不确定输入");
    // Written as a negated range so that NaN is refused too. A rho outside it would make the root
    // in draw_inputs NaN.
    if (!(c->rho >= -1 && c->rho <= 1)) fail("risk.bad_correlation", "相关系数须在 -1 与 1 之间");
  }
}

// Integer parameters round with halves away from zero, so 2.5 becomes 3. Other types would be left
// untouched, but check_plan has refused them.
void set_input(Params& p, const ParamField& field, double value) {
  if (auto* real = std::get_if<double Params::*>(&field.member))
    p.*(*real) = value;
  else if (auto* integer = std::get_if<int Params::*>(&field.member))
    p.*(*integer) = static_cast<int>(std::lround(value));
}

// run_risk repairs rows 0 and 1 by position, using the project and the equity cash flow, so this
// order must hold.
static_assert(RISK_METRICS[0] == "project_irr" && RISK_METRICS[1] == "equity_irr");

// Stored one per run and written by different threads, which is fine for separate vector elements
// of this type.
enum class RunStatus : unsigned char { NotRun, Done, OutOfRange, Rejected };

}  // namespace

// Tells why no rate was found. A present value negative at both ends of -95 % and 1000 % gives
// minus infinity, positive at both gives plus infinity, and mixed or zero signs stay NaN. Flows of
// -100 and then 0 give minus infinity.
double irr_beyond_search(const std::vector<double>& cfs) {
  for (double cf : cfs)
    if (!std::isfinite(cf)) return kNaN;
  const double low = npv(-0.95, cfs), high = npv(10.0, cfs);
  if (low < 0 && high < 0) return -kInf;
  if (low > 0 && high > 0) return kInf;
  return kNaN;
}

std::vector<double> draw_inputs(const RiskPlan& plan, std::size_t run) {
  const std::size_t count = plan.inputs.size();
  std::vector<double> u(count), z(count);
  for (std::size_t i = 0; i < count; ++i) {
    u[i] = uniform01(plan.seed, run, i);
    z[i] = normal_quantile(u[i]);
  }
  // Gaussian copula on the pair: the second normal becomes
  // rho·z1 + sqrt(1 − rho²)·z2 (the Cholesky factor of the 2×2 correlation).
  if (const auto& c = plan.correlation) {
    // With rho = 0.6, z1 = 1 and z2 = 0.5 the second becomes 0.6 + 0.8 * 0.5 = 1. Its `u` must
    // then be recomputed, because uniform and triangular inputs read `u` rather than `z`.
    z[c->second] = c->rho * z[c->first] + std::sqrt(1 - c->rho * c->rho) * z[c->second];
    u[c->second] = normal_cdf(z[c->second]);
  }
  std::vector<double> values(count);
  for (std::size_t i = 0; i < count; ++i) values[i] = input_value(plan.inputs[i], u[i], z[i]);
  return values;
}

RiskOutcome run_risk(const RiskPlan& plan, RiskControl* control) {
  check_plan(plan);
  std::vector<const ParamField*> fields;
  for (const auto& in : plan.inputs) fields.push_back(find_param(in.key));

  RiskOutcome out;
  out.runs = plan.runs;
  // Indexed by metric, then run, and sized up front so threads write without a lock. NaN remains
  // for runs that were refused, out of range or not reached.
  out.values.assign(kRiskMetricCount, std::vector<double>(plan.runs, kNaN));
  std::vector<RunStatus> status(plan.runs, RunStatus::NotRun);
  std::vector<double Metrics::*> members;
  for (auto name : RISK_METRICS)
    for (const auto& f : metric_fields())
      if (f.name == name) members.push_back(f.member);

  constexpr std::size_t kChunk = 64;
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (;;) {
      // Tested between blocks only, so a block already claimed is finished.
      if (control && control->cancel.load(std::memory_order_relaxed)) return;
      // The atomic add hands each block to one thread. With 150 runs the blocks start at 0, 64 and
      // 128, the last holding 22 runs; the next claim gets 192 and ends the thread.
      const std::size_t begin = next.fetch_add(kChunk);
      if (begin >= plan.runs) return;
      const std::size_t end = std::min(plan.runs, begin + kChunk);
      for (std::size_t run = begin; run < end; ++run) {
        const std::vector<double> drawn = draw_inputs(plan, run);
        bool in_range = true;
        for (std::size_t i = 0; i < drawn.size(); ++i)
          if (!(drawn[i] >= plan.inputs[i].lower && drawn[i] <= plan.inputs[i].upper)) in_range = false;
        // The run is dropped, not redrawn or clamped. The bounds apply to the raw draw, before
        // integer rounding, and a NaN draw fails them too.
        if (!in_range) {
          status[run] = RunStatus::OutOfRange;
          continue;
        }
        Params p = plan.base;
        for (std::size_t i = 0; i < drawn.size(); ++i) set_input(p, *fields[i], drawn[i]);
        try {
          const ModelResult m = compute(std::move(p));
          for (std::size_t k = 0; k < members.size(); ++k) out.values[k][run] = m.metrics.*members[k];
          // Replaces a missing IRR with an infinity where the cash flow's sign shows which way it
          // lies, so share_below can still count the run.
          if (std::isnan(out.values[0][run])) out.values[0][run] = irr_beyond_search(m.cf_project);
          if (std::isnan(out.values[1][run])) out.values[1][run] = irr_beyond_search(m.cf_equity);
          status[run] = RunStatus::Done;
        } catch (const InputError&) {
          status[run] = RunStatus::Rejected;
        }
      }
      if (control) control->done.fetch_add(end - begin, std::memory_order_relaxed);
    }
  };

  // Zero asks for the hardware's count, which may itself be reported as 0, hence the floor of 1.
  // The next line allows no more threads than blocks: 3 for 150 runs.
  unsigned threads = plan.threads ? plan.threads : std::max(1u, std::thread::hardware_concurrency());
  threads = static_cast<unsigned>(std::min<std::size_t>(threads, (plan.runs + kChunk - 1) / kChunk));
  {
    std::vector<std::jthread> pool;
    // Starts at 1 because the calling thread does a share of the work itself.
    for (unsigned i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
  }  // the pool joins here

  for (RunStatus s : status) {
    // A cancel that comes after the last block was claimed leaves no run undone, so the outcome is
    // not marked cancelled.
    if (s == RunStatus::NotRun) out.cancelled = true;
    if (s == RunStatus::OutOfRange) ++out.out_of_range;
    if (s == RunStatus::Rejected) ++out.rejected;
  }
  return out;
}

// Reorders `values`, and needs them free of NaN, which has no place in the ordering.
double exceedance_value(std::vector<double>& values, double x) {
  if (values.empty()) return kNaN;
  const double n = static_cast<double>(values.size());
  // The small subtraction absorbs rounding. For 10 values and x = 70, (1 - 0.7) * 10 comes out
  // just above 3 and would round up to 4; with it the rank is 2, the third smallest.
  const double rank = std::ceil((1 - x / 100) * n - 1e-9) - 1;
  const auto k = static_cast<std::size_t>(std::clamp(rank, 0.0, n - 1));
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(k), values.end());
  return values[k];
}

std::string_view lender_case(std::string_view metric) {
  // p10 is the value reached in 10 % of runs, so a high one. That is the cautious side for a cost,
  // while p90 is for metrics where more is better.
  return metric == "lcoe" ? "p10" : "p90";
}

Share share_below(const std::vector<double>& values, double threshold) {
  std::size_t count = 0, below = 0;
  for (double v : values) {
    // NaN leaves both counts, but infinities stay in: minus infinity is below any finite
    // threshold.
    if (std::isnan(v)) continue;
    ++count;
    if (v < threshold) ++below;
  }
  return {count ? static_cast<double>(below) / static_cast<double>(count) : kNaN, count};
}

Json metric_statistics(std::string_view metric, const std::vector<double>& values, std::size_t bins) {
  std::vector<double> v;
  v.reserve(values.size());
  for (double x : values)
    if (std::isfinite(x)) v.push_back(x);
  const std::size_t n = v.size();
  const auto infinite = [&](double sign) { return std::ranges::count(values, sign * kInf); };
  const std::string_view lender = lender_case(metric);
  Json out = {{"metric", metric},
              {"count", n},
              {"missing", values.size() - n},
              {"minus_inf", infinite(-1)},
              {"plus_inf", infinite(1)},
              {"better", lender == "p10" ? "lower" : "higher"},
              {"lender_case", lender}};
  if (n == 0) {
    for (auto key : {"mean", "std", "p10", "p50", "p90", "p99", "min", "max"}) out[key] = nullptr;
    out["histogram"] = {{"edges", Json::array()}, {"counts", Json::array()}};
    out["exceedance"] = Json::array();
    return out;
  }
  const double mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(n);
  double squares = 0;
  for (double x : v) squares += (x - mean) * (x - mean);
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  // Copied now because exceedance_value reorders `v`, after which the iterators would point at
  // other values.
  const double min = *lo, max = *hi;
  out["mean"] = mean;
  out["std"] = n > 1 ? std::sqrt(squares / static_cast<double>(n - 1)) : 0.0;
  for (auto [key, x] : {std::pair{"p10", 10.0}, {"p50", 50.0}, {"p90", 90.0}, {"p99", 99.0}})
    out[key] = exceedance_value(v, x);
  out["min"] = min;
  out["max"] = max;

  Json edges = Json::array(), counts = Json::array();
  // Equal values would give a bin width of 0, so they go into a single bin holding all n.
  if (max > min) {
    const double width = (max - min) / static_cast<double>(bins);
    std::vector<std::size_t> count(bins, 0);
    // The maximum lands one past the end and is pulled into the last bin: for 0 to 10 in 5 bins,
    // 10 / 2 = 5 becomes 4.
    for (double x : v) ++count[std::min(bins - 1, static_cast<std::size_t>((x - min) / width))];
    for (std::size_t i = 0; i <= bins; ++i) edges.push_back(min + width * static_cast<double>(i));
    for (auto c : count) counts.push_back(c);
  } else {
    edges = {min, max};
    counts = {n};
  }
  out["histogram"] = {{"edges", std::move(edges)}, {"counts", std::move(counts)}};
  // The exceedance curve: for x = 1 … 99 %, the value reached or exceeded in
  // x % of the runs.
  std::sort(v.begin(), v.end());
  Json curve = Json::array();
  // Uses the same rank rule as the p-values above, so the curve agrees with them at 10, 50, 90 and
  // 99.
  for (int x = 1; x <= 99; ++x) curve.push_back({x, exceedance_value(v, x)});
  out["exceedance"] = std::move(curve);
  return out;
}

}  // namespace trevna::engine
