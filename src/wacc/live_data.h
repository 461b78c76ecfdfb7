// The live market data record: the cost-of-capital inputs with where they came
// from. Three sources in falling order of freshness: a live fetch (only when
// forced), the cache file, and the embedded reference data. The record is
// always complete; a failed refresh shows only in `source`, `live` and `error`.
//
// Record keys, in order: ok, live, source ("live", "cache", "fallback"),
// rf_usd, rf_cny, erp, countries, sectors, fetched_at, asof, sources, error,
// error_msg (the error as a message of the catalog, {code, args}; null with it).
// Rates are decimal fractions.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "wacc/problems.h"

namespace trevna::wacc {

// A live fetch must bring a yield and at least this many rows to count.
inline constexpr std::size_t MIN_COUNTRIES = 50;
inline constexpr std::size_t MIN_SECTORS = 30;

// A whole refresh ends after this long, whatever the sources do.
inline constexpr std::chrono::seconds REFRESH_DEADLINE{40};

// A refresh as another thread sees it: how far it got, and a flag that
// cancels it (the transfer in progress is aborted).
struct RefreshProgress {
  static constexpr int kSteps = 12;  // three sources, four access forms each
  std::atomic<int> step{0};          // attempts started so far
  std::atomic<int> source{0};        // 1 yield, 2 country table, 3 beta table
  std::atomic<bool> cancelled{false};
  std::atomic<bool> running{false};  // set by the caller around the refresh
  std::chrono::steady_clock::duration deadline = REFRESH_DEADLINE;
};

// The record for a forced refresh (network, then cache, then embedded data) or
// without force (cache, then embedded data; never the network). A refresh
// that fails (network, plausibility checks, deadline, cancel) keeps the
// cache and says why in `error`.
Json live_data(bool force = false, RefreshProgress* progress = nullptr);

// Fetches the three sources, checks every figure against the plausibility
// bounds, writes the cache and returns the record with source "live"; null
// when the data fail the checks, with the reason in `why`. Throws on
// failures that are not the network's (see FetchError).
Json fetch_live(RefreshProgress* progress = nullptr, Problem* why = nullptr);

// Country records from percent to decimal form: {rating, ds, crp, terp, tax};
// a missing ds or crp becomes 0, a missing terp or tax null.
Json pct_to_dec_countries(const Json& countries);

// The embedded reference data as a snapshot: countries, sectors, rf_usd,
// rf_cny, asof (no fetched_at).
Json embedded_snapshot();

// The record for a snapshot (cache file, fetch or embedded data): the embedded
// tables overlaid entry by entry with the snapshot's.
Json market_record(std::string_view source, bool live, const Json& snapshot,
                   const std::optional<Problem>& error = std::nullopt);

// The record built from the embedded data, source "fallback".
Json fallback_record(const std::optional<Problem>& error = std::nullopt);

// The rating of a country in a record's `countries`; empty when the record is
// null or lacks the country or its rating.
std::string country_rating(const Json& record, std::string_view country);

}  // namespace trevna::wacc
