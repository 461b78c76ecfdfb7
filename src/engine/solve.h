// A bracketing root finder for one real unknown: find x in [lo, hi] with
// f(x) = 0. It knows nothing of the model; callers build f (set one input,
// run, read one output, subtract the target).
#pragma once

#include <functional>

namespace trevna::engine {

struct RootSearch {
  double start = 0.0;  // where the search begins (clamped into [lo, hi])
  double lo = 0.0;     // allowed range of x
  double hi = 0.0;
  double tolerance = 0.0;  // done when |f(x)| <= tolerance
  int max_evaluations = 200;
};

struct RootResult {
  // A point met the tolerance, or a sign change was narrowed down to two
  // neighbouring numbers (a jump; fx then tells how far off it is).
  bool found = false;
  double x = 0.0;   // the root (or, without one, the x of the smallest |f| seen)
  double fx = 0.0;  // f(x)
  // Not found, yet f changes sign between cross_lo and cross_hi: an undefined
  // region in between that no defined point gets around, or the budget ran out.
  bool crossed = false;
  double cross_lo = 0.0;
  double cross_hi = 0.0;
  int evaluations = 0;
  // The smallest and largest finite f seen; NaN when f never was finite.
  double f_min = 0.0;
  double f_max = 0.0;
};

// Brackets a sign change of f outward from `start` (steps doubling on both
// sides, then an even scan of the whole range when that finds none), then
// refines it by Brent's method (inverse quadratic interpolation, secant and
// bisection). f need not be monotonic; a value that is not finite carries no
// sign: it is skipped while bracketing, and met while refining it makes the
// search look for a defined point inside the bracket. Without a point that
// meets the tolerance and without a sign change refined down to rounding, the
// result is not found and carries the range of f observed.
RootResult find_root(const std::function<double(double)>& f, const RootSearch& search);

}  // namespace trevna::engine
