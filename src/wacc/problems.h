// Why market data were not updated, as the live record says it: the Chinese
// text of its `error` and the same as a message of the catalog
// (schema/messages.h, families "market."): {code, args}. This module sits
// below the catalog, so it writes the codes as text and the Chinese itself;
// the schema tests render every message made here and compare it with the text.
#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

#include "base/json.h"

namespace trevna::wacc {

struct Problem {
  std::string text;  // Chinese, as `error` has always read
  Json message;      // {"code": …, "args": {…}}

  bool empty() const { return text.empty(); }
};

// The tables a problem can name.
enum class MarketTable { kCountry, kBeta };

Problem no_yield();
Problem yield_no_data();
// `rate` a fraction, shown as a percent with two decimals.
Problem yield_implausible(double rate);
// A yield that moved more than `points` (a fraction) from the `held` one.
Problem yield_moved(double rate, double held, double points);
Problem no_country_table();
Problem no_beta_table();
Problem table_not_table(MarketTable table);
Problem table_too_many(MarketTable table, std::size_t rows, std::size_t max_rows);
Problem table_too_few(MarketTable table, std::size_t kept, std::size_t min_rows);
Problem refresh_cancelled();
// `seconds` as the deadline reads in seconds ("40", "0.5").
Problem deadline_passed(double seconds);
// "市场数据未更新：<reason>".
Problem not_updated(Problem reason);
// "<first>；<next>": two problems of one refresh.
Problem and_then(Problem first, Problem next);
// A failure raised inside a refresh: "联网失败：<type>: <message>".
Problem refresh_failed(const std::exception& failure);
// The cache file was unusable for `reason` and set aside as `file` (empty
// when it could not be renamed).
Problem cache_damaged(Problem reason, std::string_view file);
Problem cache_too_large();
Problem cache_not_market_data();
// A JSON reader's failure as the cache's reason: its own code and arguments
// when it has them, else its text.
Problem cache_unreadable(const std::exception& failure);

}  // namespace trevna::wacc
