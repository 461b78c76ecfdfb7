// The live market data record: the cost-of-capital inputs with where they came
// from. Three sources in falling order of freshness: a live fetch (only when
// forced), the cache file, and the embedded reference data. The record is
// always complete; a failed refresh shows only in `source`, `live` and `error`.
//
// Record keys, in order: ok, live, source ("live", "cache", "fallback"),
// rf_usd, rf_cny, erp, countries, sectors, fetched_at, asof, sources, error.
// Rates are decimal fractions.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/json.h"

namespace trevna::wacc {

// A live fetch must bring a yield and at least this many rows to count.
inline constexpr std::size_t MIN_COUNTRIES = 50;
inline constexpr std::size_t MIN_SECTORS = 30;

// The record for a forced refresh (network, then cache, then embedded data) or
// without force (cache, then embedded data; never the network).
Json live_data(bool force = false);

// Fetches the three sources, writes the cache and returns the record with
// source "live"; null when the data fall short of the thresholds. Throws on
// failures that are not the network's (see FetchError).
Json fetch_live();

// Country records from percent to decimal form: {rating, ds, crp, terp, tax};
// a missing ds or crp becomes 0, a missing terp or tax null.
Json _pct_to_dec_countries(const Json& countries);

// The embedded reference data as a snapshot: countries, sectors, rf_usd,
// rf_cny, asof (no fetched_at).
Json _embedded_payload();

// The record for a snapshot (cache file, fetch or embedded data): the embedded
// tables overlaid entry by entry with the snapshot's.
Json _payload(std::string_view source, bool live, const Json& snapshot,
              const std::optional<std::string>& error = std::nullopt);

// The record built from the embedded data, source "fallback".
Json _fallback(const std::optional<std::string>& error = std::nullopt);

// The rating of a country in a record's `countries`; empty when the record is
// null or lacks the country or its rating.
std::string country_rating(const Json& record, std::string_view country);

// "联网失败：<type>: <message>" for a failure raised inside a refresh.
std::string refresh_error_text(const std::exception& failure);

}  // namespace trevna::wacc
