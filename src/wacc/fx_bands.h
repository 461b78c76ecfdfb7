// Plausible exchange rates against the US dollar: the band any currency's
// rate must lie in, and a narrower band for each currency the program shows
// money in, used where no earlier rate of that currency is held to compare a
// new one with. A rate outside is a broken or hostile feed, not a market.
#pragma once

#include <optional>
#include <string_view>

namespace trevna::wacc {

// Units per US dollar any currency can have: from 1e-3 (the strongest trade
// near 0.3) to 1e7 (the weakest near 1e5).
inline constexpr double MIN_FX_RATE = 1e-3;
inline constexpr double MAX_FX_RATE = 1e7;

// A rate that moves by more than this factor, up or down, against the rate
// held for the same currency is refused.
inline constexpr double MAX_FX_MOVE = 10.0;

struct FxBand {
  double lo = MIN_FX_RATE;
  double hi = MAX_FX_RATE;
  bool holds(double rate) const { return rate >= lo && rate <= hi; }
};

// The band of `code` (units per US dollar), within the general band: the
// dollar's own rate is 1; a pegged currency may halve or double, a freely
// floating one move by a factor of five, one with a history of steep
// devaluation fall by up to fifty or a thousand times, around its rate of
// 2025; a currency outside the program's list has the general band.
FxBand fx_band(std::string_view code);

// Whether `code` has a band of its own (the dollar and the display currencies).
bool has_fx_band(std::string_view code);

}  // namespace trevna::wacc
