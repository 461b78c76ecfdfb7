// Rounding of numbers sent to the page.
#pragma once

#include "base/json.h"
#include "base/round.h"

namespace trevna::app {

using base::round_to;

// x rounded to `decimals` places as a JSON number, or null when x is not finite.
Json num_json(double x, int decimals = 4);

}  // namespace trevna::app
