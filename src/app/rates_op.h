// The exchange-rate operations' pieces that the display currency shares.
#pragma once

#include <string>

namespace trevna::app {

// The time of a rate table's live fetch as the page shows it: "YYYY-MM-DD
// HH:MM" in local time, from seconds since the epoch.
std::string rate_time_text(double seconds);

}  // namespace trevna::app
