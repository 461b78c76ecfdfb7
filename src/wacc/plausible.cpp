#include "wacc/plausible.h"

#include <cmath>

#include "base/json.h"
#include "wacc/reference_data.h"

namespace trevna::wacc {
namespace {

// Both bounds are inclusive. Null passes only where the caller allows it; any other value that is
// not a number fails.
bool within(const Json& value, double low, double high, bool null_allowed) {
  if (value.is_null()) return null_allowed;
  if (!value.is_number()) return false;
  const double x = value.get<double>();
  return std::isfinite(x) && x >= low && x <= high;
}

Problem count_problem(MarketTable table, std::size_t rows, std::size_t max_rows, std::size_t kept,
                      std::size_t min_rows) {
  if (rows > max_rows) return table_too_many(table, rows, max_rows);
  if (kept < min_rows) return table_too_few(table, kept, min_rows);
  return {};
}

// The rows of a table (a JSON object) that `keep(name, value)` passes, the
// count of the others, and the problem that refuses the table: not an object,
// more than `max_rows` rows (then none is read) or fewer than `min_rows` kept.
template <class Keep>
CheckedTable check_rows(const Json& rows, MarketTable table, std::size_t max_rows, std::size_t min_rows,
                        Keep keep) {
  CheckedTable out;
  if (!rows.is_object()) {
    out.problem = table_not_table(table);
    return out;
  }
  if (rows.size() <= max_rows) {
    for (const auto& [name, value] : rows.items()) {
      if (keep(name, value))
        out.rows[name] = value;
      else
        ++out.dropped;
    }
  }
  out.problem = count_problem(table, rows.size(), max_rows, out.rows.size(), min_rows);
  return out;
}

}  // namespace

// Takes a fraction, so 4.12 % must come as 0.0412.
bool plausible_yield(double fraction) {
  return std::isfinite(fraction) && fraction >= MIN_YIELD && fraction <= MAX_YIELD;
}

bool yield_move_allowed(double fresh, double held) {
  // A hair of slack: 14.2 % against 4.2 % is a move of ten points, not more.
  return std::abs(fresh - held) <= MAX_YIELD_MOVE + 1e-12;
}

CheckedTable check_countries(const Json& rows, double scale, std::size_t min_rows) {
  return check_rows(rows, MarketTable::kCountry, MAX_COUNTRY_ROWS, min_rows,
                    [scale](const std::string& name, const Json& entry) {
                      return find_country(name) != nullptr && entry.is_object() &&
                             base::member(entry, "rating").is_string() &&
                             within(base::member(entry, "ds"), 0.0, MAX_DEFAULT_SPREAD_PCT / scale, false) &&
                             within(base::member(entry, "crp"), 0.0, MAX_COUNTRY_PREMIUM_PCT / scale,
                                    false) &&
                             within(base::member(entry, "terp"), 0.0, MAX_TOTAL_PREMIUM_PCT / scale, true) &&
                             within(base::member(entry, "tax"), 0.0, MAX_TAX_PCT / scale, true);
                    });
}

CheckedTable check_sectors(const Json& rows, std::size_t min_rows) {
  return check_rows(rows, MarketTable::kBeta, MAX_SECTOR_ROWS, min_rows,
                    [](const std::string& name, const Json& beta) {
                      return find_sector(name) != nullptr && within(beta, MIN_BETA, MAX_BETA, false);
                    });
}

}  // namespace trevna::wacc
