#include "app/numbers.h"

#include <cmath>

namespace trevna::app {

Json _num(double x, int decimals) {
  if (!std::isfinite(x)) return nullptr;
  return round_to(x, decimals);
}

}  // namespace trevna::app
