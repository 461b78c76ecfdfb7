#include "engine/solve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace trevna::engine {
namespace {

constexpr double kEps = std::numeric_limits<double>::epsilon();
constexpr int kScanPoints = 32;

struct Point {
  double x;
  double f;
};

// Counts evaluations, keeps the observed range of f and the point of the
// smallest |f|, and stops the search when the budget is spent.
class Probe {
 public:
  Probe(const std::function<double(double)>& f, RootResult& out, int budget)
      : f_(f), out_(out), budget_(budget) {
    out_.f_min = std::numeric_limits<double>::quiet_NaN();
    out_.f_max = std::numeric_limits<double>::quiet_NaN();
  }
  bool spent() const { return out_.evaluations >= budget_; }
  Point at(double x) {
    const double v = f_(x);
    ++out_.evaluations;
    if (std::isfinite(v)) {
      out_.f_min = std::isnan(out_.f_min) ? v : std::min(out_.f_min, v);
      out_.f_max = std::isnan(out_.f_max) ? v : std::max(out_.f_max, v);
      if (!best_ || std::abs(v) < std::abs(best_->f)) best_ = Point{x, v};
    }
    return {x, v};
  }
  std::optional<Point> best() const { return best_; }

 private:
  const std::function<double(double)>& f_;
  RootResult& out_;
  int budget_;
  std::optional<Point> best_;
};

bool opposite(double a, double b) {
  return (a < 0.0) != (b < 0.0);
}

// Brent's method on a bracket [a, b] with f(a), f(b) of opposite sign: each
// step takes inverse quadratic interpolation or the secant when it stays well
// inside the bracket and shrinks fast enough, bisection otherwise, so it never
// does worse than bisection. Ends when |f| <= tolerance or the bracket is down
// to rounding.
Point brent(Probe& probe, Point a, Point b, double tolerance) {
  Point c = a;
  double d = b.x - a.x;
  double e = d;
  while (true) {
    if (!opposite(b.f, c.f) && b.f != 0.0) {
      c = a;
      d = e = b.x - a.x;
    }
    if (std::abs(c.f) < std::abs(b.f)) {
      a = b;
      b = c;
      c = a;
    }
    const double step_floor = 2.0 * kEps * std::abs(b.x) + 1e-300;
    const double half = 0.5 * (c.x - b.x);
    if (std::abs(b.f) <= tolerance || std::abs(half) <= step_floor || probe.spent()) return b;
    if (std::abs(e) >= step_floor && std::abs(a.f) > std::abs(b.f)) {
      const double s = b.f / a.f;
      double p;
      double q;
      if (a.x == c.x) {
        p = 2.0 * half * s;
        q = 1.0 - s;
      } else {
        const double qa = a.f / c.f;
        const double r = b.f / c.f;
        p = s * (2.0 * half * qa * (qa - r) - (b.x - a.x) * (r - 1.0));
        q = (qa - 1.0) * (r - 1.0) * (s - 1.0);
      }
      if (p > 0.0) q = -q;
      p = std::abs(p);
      if (2.0 * p < std::min(3.0 * half * q - std::abs(step_floor * q), std::abs(e * q))) {
        e = d;
        d = p / q;
      } else {
        d = half;
        e = d;
      }
    } else {
      d = half;
      e = d;
    }
    a = b;
    const double next = b.x + (std::abs(d) > step_floor ? d : std::copysign(step_floor, half));
    b = probe.at(next);
    if (std::isnan(b.f)) {
      // No sign here: fall back to the midpoint of the bracket that is known.
      b = probe.at(0.5 * (a.x + c.x));
      if (std::isnan(b.f)) return a;
    }
  }
}

}  // namespace

RootResult find_root(const std::function<double(double)>& f, const RootSearch& search) {
  RootResult out;
  const double lo = std::min(search.lo, search.hi);
  const double hi = std::max(search.lo, search.hi);
  Probe probe(f, out, std::max(search.max_evaluations, 3));

  auto finish = [&](Point root) {
    out.found = true;
    out.x = root.x;
    out.fx = root.f;
    return out;
  };
  auto refine = [&](Point a, Point b) {
    if (a.f == 0.0) return finish(a);
    if (b.f == 0.0) return finish(b);
    return finish(brent(probe, a, b, search.tolerance));
  };

  const Point start = probe.at(std::clamp(search.start, lo, hi));
  if (std::isfinite(start.f) && std::abs(start.f) <= search.tolerance) return finish(start);

  // Outward from the start, alternately right and left, doubling the step, so
  // that the root nearest the start is found first.
  std::optional<Point> right = std::isfinite(start.f) ? std::optional(start) : std::nullopt;
  std::optional<Point> left = right;
  double step = std::max(std::abs(start.x) * 0.05, (hi - lo) * 1e-3);
  if (!(step > 0.0)) step = 1e-3;
  bool right_open = start.x < hi;
  bool left_open = start.x > lo;
  while ((right_open || left_open) && !probe.spent()) {
    if (right_open) {
      const Point p = probe.at(std::min(start.x + step, hi));
      right_open = p.x < hi;
      if (std::isfinite(p.f)) {
        if (right && opposite(right->f, p.f)) return refine(*right, p);
        right = p;
      }
    }
    if (left_open && !probe.spent()) {
      const Point p = probe.at(std::max(start.x - step, lo));
      left_open = p.x > lo;
      if (std::isfinite(p.f)) {
        if (left && opposite(left->f, p.f)) return refine(p, *left);
        left = p;
      }
    }
    step *= 2.0;
  }

  // An even scan catches a sign change the doubling steps jumped over.
  std::optional<Point> previous;
  for (int i = 0; i <= kScanPoints && !probe.spent(); ++i) {
    const Point p = probe.at(lo + (hi - lo) * i / kScanPoints);
    if (!std::isfinite(p.f)) continue;
    if (previous && opposite(previous->f, p.f)) return refine(*previous, p);
    previous = p;
  }

  if (const auto best = probe.best()) {
    // A point that meets the tolerance is a root even without a sign change
    // around it, e.g. an exact zero at the range's end beside values of one sign.
    if (std::abs(best->f) <= search.tolerance) return finish(*best);
    out.x = best->x;
    out.fx = best->f;
  } else {
    out.x = start.x;
    out.fx = start.f;
  }
  return out;
}

}  // namespace trevna::engine
