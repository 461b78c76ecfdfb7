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

// A defined point strictly inside the bracket [a, c] (f(a), f(c) finite)
// around the undefined point `gap`: halving from the gap toward each end in
// turn. None when both ends are reached (to rounding) without one, or the
// budget is spent.
std::optional<Point> defined_inside(Probe& probe, Point a, Point c, double gap) {
  double toward_a = gap;
  double toward_c = gap;
  bool a_open = true;
  bool c_open = true;
  const auto floor_at = [](double x) { return 4.0 * kEps * std::abs(x) + 1e-300; };
  while ((a_open || c_open) && !probe.spent()) {
    if (a_open) {
      toward_a = 0.5 * (toward_a + a.x);
      a_open = std::abs(toward_a - a.x) > floor_at(a.x);
      if (a_open) {
        const Point p = probe.at(toward_a);
        if (std::isfinite(p.f)) return p;
      }
    }
    if (c_open && !probe.spent()) {
      toward_c = 0.5 * (toward_c + c.x);
      c_open = std::abs(toward_c - c.x) > floor_at(c.x);
      if (c_open) {
        const Point p = probe.at(toward_c);
        if (std::isfinite(p.f)) return p;
      }
    }
  }
  return std::nullopt;
}

// How a refinement ended: a root (|f| <= tolerance, or a sign change between
// two neighbouring numbers, i.e. a jump), or a bracket it could not narrow
// further (an undefined region inside that no defined point gets around, or
// the budget spent).
struct Refined {
  bool root;
  Point best;    // the root, or the end of the bracket with the smaller |f|
  Point lo, hi;  // the last bracket, in order of x
};

// Brent's method on a bracket [a, b] with f(a), f(b) of opposite sign: each
// step takes inverse quadratic interpolation or the secant when it stays well
// inside the bracket and shrinks fast enough, bisection otherwise, so it never
// does worse than bisection. A step onto an undefined point looks for a
// defined one inside the bracket and goes on from the narrower bracket it
// gives.
Refined brent(Probe& probe, Point a, Point b, double tolerance) {
  Point c = a;
  double d = b.x - a.x;
  double e = d;
  const auto stuck = [&](Point x, Point y) {
    const Point& best = std::abs(x.f) <= std::abs(y.f) ? x : y;
    return Refined{false, best, x.x < y.x ? x : y, x.x < y.x ? y : x};
  };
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
    if (std::abs(b.f) <= tolerance || std::abs(half) <= step_floor) return {true, b, b, c};
    if (probe.spent()) return stuck(b, c);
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
    const double next = b.x + (std::abs(d) > step_floor ? d : std::copysign(step_floor, half));
    const Point tried = probe.at(next);
    if (std::isfinite(tried.f)) {
      a = b;
      b = tried;
      continue;
    }
    // No finite value at the step: a defined point inside [b, c] splits the bracket,
    // and Brent starts afresh on the half whose ends differ in sign.
    const std::optional<Point> inside = defined_inside(probe, b, c, next);
    if (!inside) return stuck(b, c);
    if (opposite(inside->f, b.f)) {
      c = b;
    }
    a = c;
    b = *inside;
    d = e = b.x - a.x;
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
    const Refined r = brent(probe, a, b, search.tolerance);
    if (r.root) return finish(r.best);
    // A sign change it could not narrow down to a root is no root.
    out.crossed = true;
    out.cross_lo = r.lo.x;
    out.cross_hi = r.hi.x;
    out.x = r.best.x;
    out.fx = r.best.f;
    return out;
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
