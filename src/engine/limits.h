// Range rules of the parameter set, one row per key: hard bounds that refuse
// a value (physically or financially impossible) and a usual band outside
// which a value is legal but worth a warning. The numbers live here so that
// the engine's domain check and the form read the same rows; the words
// (labels, units, messages) are the schema's.
#pragma once

#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "engine/params.h"

namespace trevna::engine {

inline constexpr double kUnbounded = std::numeric_limits<double>::infinity();
// Largest magnitude of a real input that has no row of its own: far beyond
// any real project, and small enough that products of a few inputs stay finite.
inline constexpr double kMaxMagnitude = 1e9;
// The smallest target DSCR of sculpted repayment: each year's debt service is
// the year's cash flow divided by it (only that method reads it, so it is a
// check of the method, not a row).
inline constexpr double kMinSculptDscr = 0.1;

struct Limit {
  std::string_view key;
  double lo = -kUnbounded;
  double hi = kUnbounded;
  bool lo_open = false;  // the bound itself is refused
  bool hi_open = false;
  // An upper bound that moves with another input: hi + hi_factor × value(hi_key).
  std::string_view hi_key = {};
  double hi_factor = 0.0;
  // The usual band; outside it a value warns.
  double soft_lo = -kUnbounded;
  double soft_hi = kUnbounded;
};

// All rows, in form order.
std::span<const Limit> limits();
// The row of a key, or nullptr.
const Limit* find_limit(std::string_view key);

// Bounds as they apply to one parameter set (a moving bound resolved).
struct Bounds {
  double lo = -kUnbounded;
  double hi = kUnbounded;
  bool lo_open = false;
  bool hi_open = false;
  bool holds(double v) const;
};
Bounds hard_bounds(const Limit& limit, const Params& p);
Bounds soft_bounds(const Limit& limit);

// The closed interval a searched or drawn value of `key` may take in `p`: the
// hard bounds with an open bound moved one representable step inward. A key
// without a row gets the general magnitude.
struct Interval {
  double lo;
  double hi;
};
Interval allowed_interval(std::string_view key, const Params& p);

struct Violation {
  std::string_view key;
  double value;
  Bounds bounds;
  bool hard;  // false: outside the usual band only
};

// Every key outside its hard bounds (and, with `soft`, every other key outside
// its usual band), in row order; real inputs without a row are held to
// ±kMaxMagnitude. Derived keys are not checked: the derivation replaces them.
std::vector<Violation> limit_violations(const Params& p, bool soft = false);

// The violation as the engine reports it: kind ValueError, code "out_of_range",
// args {key, value, lo, hi, lo_open, hi_open} (an absent bound is null).
[[noreturn]] void throw_violation(const Violation& v);

}  // namespace trevna::engine
