// Exchange rates against the US dollar from a public rate service.
//   TREVNA_FX_BASE  the service's host (default https://open.er-api.com);
//                   the rates are read from <host>/v6/latest/USD.
#pragma once

#include <optional>
#include <string>

#include "engine/json.h"

namespace trevna::app {

// Seconds a live table is served before it is fetched again.
inline constexpr double FX_CACHE_SECONDS = 1800.0;
inline constexpr double FX_TIMEOUT_SECONDS = 6.0;

// The service address from the environment, without a trailing slash.
std::string fx_service_base();

// Currency code -> units per US dollar (numeric entries only), when the
// service answers in time with a positive CNY rate; nullopt on any failure.
std::optional<Json> fetch_fx_rates();

// The table used when no live table was ever fetched: the engine's default
// exchange rate for CNY (7.0 when that is not positive) and 1 for USD.
Json fallback_fx_rates();

// Units of `code` per US dollar in a table; 0 when absent or not a number.
double fx_rate_of(const Json& rates, std::string_view code);

}  // namespace trevna::app
