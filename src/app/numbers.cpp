/*
 * Rounds figures for JSON, which cannot express NaN or infinity.
 */
#include "app/numbers.h"

#include <cmath>

namespace trevna::app {

Json num_json(double x, int decimals) {
  if (!std::isfinite(x)) return nullptr;
  return round_to(x, decimals);
}

}  // namespace trevna::app
