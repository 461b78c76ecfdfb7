#include "engine/finance.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/model.h"
#include "engine/stages.h"

namespace trevna::engine {

Timeline build_timeline(const Params& p, int n, int a) {
  Timeline tl;
  fill_timeline(tl, p, n, a);
  return tl;
}

void fill_timeline(Timeline& tl, const Params& p, int n, int a) {
  const int t = p.construct_period;
  tl.yr.resize(static_cast<size_t>(n));
  tl.is_constr.resize(static_cast<size_t>(n));
  tl.is_op.resize(static_cast<size_t>(n));
  tl.k.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const int yr = i + 1;
    const auto u = static_cast<size_t>(i);
    tl.yr[u] = yr;
    tl.is_constr[u] = yr <= t ? 1 : 0;
    tl.is_op[u] = (yr > t && yr <= t + a) ? 1 : 0;
    tl.k[u] = tl.is_op[u] ? yr - t : 0;
  }
}

double npv(double rate, std::span<const double> cfs, int t0) {
  const double base = 1.0 + rate;
  double sum = 0.0;
  for (size_t i = 0; i < cfs.size(); ++i) sum += cfs[i] / std::pow(base, static_cast<double>(i) + t0);
  return sum;
}

namespace {

// Present value at rate r with t0 = 0, the objective of the IRR search.
// Discount factors are built by repeated multiplication: the search evaluates
// this a few hundred times per run.
double pv_at(std::span<const double> cfs, double r) {
  const double base = 1.0 + r;
  double factor = 1.0;
  double sum = 0.0;
  for (double cf : cfs) {
    sum += cf / factor;
    factor *= base;
  }
  return sum;
}

// The modified IRR with the compounding factor of flow i to the last year and
// its discounting factor to year 0 supplied by the caller.
template <typename Compound, typename Discount>
double mirr_with(std::span<const double> cfs, Compound compound, Discount discount) {
  const size_t n = cfs.size();
  if (n < 2) return kNaN;
  bool any_pos = false;
  bool any_neg = false;
  double fv = 0.0;
  double pv = 0.0;
  for (size_t i = 0; i < n; ++i) {
    const double c = cfs[i];
    if (c > 0.0) {
      any_pos = true;
      fv += c * compound(i);
    } else if (c < 0.0) {
      any_neg = true;
      pv += c / discount(i);
    }
  }
  if (!any_pos || !any_neg || pv >= 0.0) return kNaN;
  return std::pow(fv / -pv, 1.0 / static_cast<double>(n - 1)) - 1.0;
}

}  // namespace

double irr(std::span<const double> cfs, double lo, double hi, double tol) {
  // No rate discounts a not-a-number or infinite flow to zero.
  for (double cf : cfs)
    if (!std::isfinite(cf)) return kNaN;
  double f_lo = pv_at(cfs, lo);
  double f_hi = pv_at(cfs, hi);
  if (f_lo * f_hi > 0.0) return kNaN;
  for (int iter = 0; iter < 300; ++iter) {
    const double mid = (lo + hi) / 2.0;
    const double f_mid = pv_at(cfs, mid);
    if (std::fabs(f_mid) < tol) return mid;
    const double prev_lo = lo;
    const double prev_hi = hi;
    if (f_lo * f_mid < 0.0) {
      hi = mid;
      f_hi = f_mid;
    } else {
      lo = mid;
      f_lo = f_mid;
    }
    // Once the bracket no longer changes every later halving repeats this one,
    // so the result after all 300 halvings is already known.
    if (lo == prev_lo && hi == prev_hi) break;
  }
  return (lo + hi) / 2.0;
}

double mirr(std::span<const double> cfs, double finance, double reinvest) {
  const size_t n = cfs.size();
  return mirr_with(
      cfs, [&](size_t i) { return std::pow(1.0 + reinvest, static_cast<double>(n - 1 - i)); },
      [&](size_t i) { return std::pow(1.0 + finance, static_cast<double>(i)); });
}

double payback(std::span<const double> cfs) {
  double cum = 0.0;
  for (size_t i = 0; i < cfs.size(); ++i) {
    const double prev = cum;
    cum += cfs[i];
    if (i > 0 && cum >= 0.0) {
      if (cfs[i] == 0.0) return static_cast<double>(i);
      return static_cast<double>(i) + (-prev) / cfs[i];
    }
  }
  return kNaN;
}

double annuity_principal(double balance, double rate, int n) {
  if (rate <= 0.0) return balance / n;
  const double g = std::pow(1.0 + rate, n);
  return balance * rate * g / (g - 1.0);
}

double llcr(const ModelResult& m, double r) {
  const double rate = r != 0.0 ? r : m.p.debt_rate;
  const int tenor = std::min(m.p.debt_tenor, m.a);
  double pv = 0.0;
  for (int j = 0; j < tenor; ++j) pv += m.cfads[static_cast<size_t>(m.t + j)] / std::pow(1.0 + rate, j + 1);
  return pv / m.debt;
}

namespace detail {

Series growth_factors(double rate, int count) {
  Series f(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) f[static_cast<size_t>(i)] = std::pow(1.0 + rate, static_cast<double>(i));
  return f;
}

double present_value(const Series& factors, std::span<const double> cfs) {
  double sum = 0.0;
  for (size_t i = 0; i < cfs.size(); ++i) sum += cfs[i] / factors[i];
  return sum;
}

double mirr_same_rate(const Series& factors, std::span<const double> cfs) {
  const size_t n = cfs.size();
  return mirr_with(
      cfs, [&](size_t i) { return factors[n - 1 - i]; }, [&](size_t i) { return factors[i]; });
}

}  // namespace detail
}  // namespace trevna::engine
