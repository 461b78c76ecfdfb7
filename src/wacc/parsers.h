// Parsers for the three market-data sources: the FRED 10-year yield CSV, the
// country risk premium page and the global industry beta page. They take the
// response text (UTF-8) and never throw for malformed input.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace trevna::wacc {

// A cell as a number after removing every "%" and ","; nullopt when it is not a
// finite decimal number.
std::optional<double> cell_number(std::string_view text);
// A trimmed decimal number without separators or signs of percent; nullopt
// otherwise (also for infinities and NaN).
std::optional<double> plain_number(std::string_view text);

// Tables stop growing past this many rows: a page far larger than any real
// one is refused by its row count without costing time to read it all.
inline constexpr std::size_t MAX_TABLE_ROWS = 1000;

struct Yield {
  double rate;       // decimal fraction (4.12 % is 0.0412)
  std::string date;  // the observation date as the CSV writes it
};
// The latest numeric observation of a two-column CSV (date, percent); missing
// days ("." or empty) are skipped. nullopt when there is none.
std::optional<Yield> parse_fred(std::string_view text);

// Country name → {rating, ds, crp, terp, tax}, rates in percent; `terp` and
// `tax` may be null. Rows without a rating code or without a default spread
// or risk premium are skipped; a later row replaces an earlier one.
Json parse_ctryprem(std::string_view text);

// Industry name → unlevered beta. Rows whose number of firms or beta is not a
// plain decimal number are skipped; a later row replaces an earlier one.
Json parse_betas(std::string_view text);

}  // namespace trevna::wacc
