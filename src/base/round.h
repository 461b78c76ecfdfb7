// Rounding to a number of decimal places, the one way the project does it.
#pragma once

#include <array>
#include <charconv>
#include <cmath>

namespace trevna::base {

// The double nearest to x correctly rounded to `decimals` places (through the
// decimal text, ties to even on the exact binary value, independent of the
// locale), never a negative zero; x itself when it is not finite.
inline double round_to(double x, int decimals) {
  if (!std::isfinite(x)) return x;
  std::array<char, 400> buffer;
  auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::fixed, decimals);
  if (ec != std::errc{}) return x;
  double rounded = x;
  std::from_chars(buffer.data(), end, rounded);
  return rounded + 0.0;  // no negative zero
}

}  // namespace trevna::base
