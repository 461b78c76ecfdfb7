// Small financial functions of the annual model. All pure; NaN where no answer exists.
#pragma once

#include <span>
#include <vector>

namespace trevna::engine {

struct ModelResult;
struct Params;
struct Timeline {
  std::vector<int> yr, is_constr, is_op, k;
};

// The year grid of n project years: yr = i + 1, construction flag for yr <= t,
// operating flag for t < yr <= t + a, operating-year number k (0 outside).
Timeline build_timeline(const Params& p, int n, int a);
// The same into `tl`, whose arrays keep their storage.
void fill_timeline(Timeline& tl, const Params& p, int n, int a);

// Present value: sum of cfs[i] / (1 + rate)^(i + t0).
double npv(double rate, std::span<const double> cfs, int t0 = 0);

// Internal rate of return by bisection on [lo, hi]: NaN when the present
// values at the two ends have the same sign; otherwise the first midpoint whose
// present value is within tol (in money, not in rate) of zero, or the midpoint
// after 300 halvings. The lower half is searched whenever it holds a sign change.
double irr(std::span<const double> cfs, double lo = -0.95, double hi = 10.0, double tol = 1e-10);

// Modified IRR: positive flows compounded to the last year at `reinvest`,
// negative flows discounted to year 0 at `finance`; NaN for fewer than two
// flows, flows of one sign only, or a non-negative discounted outlay.
double mirr(std::span<const double> cfs, double finance, double reinvest);

// Static payback in years from the start of year 1, interpolated linearly in
// the year the cumulative flow turns non-negative (index 0 never counts); NaN
// when it never does.
double payback(std::span<const double> cfs);

// The constant yearly payment (principal plus interest) of an annuity loan;
// balance / n when rate <= 0.
double annuity_principal(double balance, double rate, int n);

// Loan life coverage ratio: CFADS of the repayment years discounted at r (or
// debt_rate when r is 0), the first operating year by one full year, over the
// senior loan.
double llcr(const ModelResult& m, double r = 0.0);

}  // namespace trevna::engine
