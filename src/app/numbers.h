// Rounding of numbers sent to the page.
#pragma once

#include "engine/json.h"

namespace trevna::app {

// The double nearest to x correctly rounded to `decimals` places (via decimal
// text, independent of the locale); x itself when it is not finite.
double round_to(double x, int decimals);

// x rounded to `decimals` places as a JSON number, or null when x is not finite.
Json _num(double x, int decimals = 4);

}  // namespace trevna::app
