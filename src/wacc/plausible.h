// Plausibility bounds for market figures, applied to every live figure before
// it is used or cached, and to the cache when it is read back. A figure
// outside them is a broken or hostile feed, not a market.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "base/json.h"
#include "wacc/problems.h"

namespace trevna::wacc {

// Ten-year government yield, decimal fraction.
inline constexpr double MIN_YIELD = -0.02;
inline constexpr double MAX_YIELD = 0.20;
// A new yield that moves more than this (ten percentage points) from the one
// held is refused and the held one kept.
inline constexpr double MAX_YIELD_MOVE = 0.10;
// Country table bounds, percent: default spread, country risk premium,
// total equity risk premium, corporate tax rate.
inline constexpr double MAX_DEFAULT_SPREAD_PCT = 30.0;
inline constexpr double MAX_COUNTRY_PREMIUM_PCT = 40.0;
inline constexpr double MAX_TOTAL_PREMIUM_PCT = 50.0;
inline constexpr double MAX_TAX_PCT = 60.0;
// Unlevered industry beta.
inline constexpr double MIN_BETA = 0.05;
inline constexpr double MAX_BETA = 4.0;
// Rows a table may have; the reference tables hold 178 countries and 96 industries.
inline constexpr std::size_t MAX_COUNTRY_ROWS = 400;
inline constexpr std::size_t MAX_SECTOR_ROWS = 300;

bool plausible_yield(double fraction);
// Whether `fresh` lies within MAX_YIELD_MOVE of `held`.
bool yield_move_allowed(double fresh, double held);

// A table as it passed the checks: the rows kept, and why the table as a
// whole is refused (empty when it is usable).
struct CheckedTable {
  Json rows = Json::object();
  std::size_t dropped = 0;
  Problem problem;
};

// Country rows {rating, ds, crp, terp, tax} in percent (`scale` 1) or as
// decimal fractions (`scale` 100, the cache's form). Rows of countries the
// reference table does not know, and rows outside the bounds, are dropped;
// more than MAX_COUNTRY_ROWS rows or fewer than `min_rows` kept refuse the table.
CheckedTable check_countries(const Json& rows, double scale, std::size_t min_rows);

// Industry → unlevered beta, checked the same way against the reference list.
CheckedTable check_sectors(const Json& rows, std::size_t min_rows);

}  // namespace trevna::wacc
