#include "app/numbers.h"

#include <array>
#include <charconv>
#include <cmath>

namespace trevna::app {

double round_to(double x, int decimals) {
  if (!std::isfinite(x)) return x;
  std::array<char, 400> buffer;
  auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, std::chars_format::fixed, decimals);
  if (ec != std::errc{}) return x;
  double rounded = x;
  std::from_chars(buffer.data(), end, rounded);
  return rounded + 0.0;  // no negative zero
}

Json _num(double x, int decimals) {
  if (!std::isfinite(x)) return nullptr;
  return round_to(x, decimals);
}

}  // namespace trevna::app
