/*
 * Builds the market record from a network refresh, the cache file or the embedded tables.
 * live_data tries them in that order, and fetch_live does the network part: fetch, parse, check,
 * then write the cache. Whatever the origin, the data pass as a snapshot in decimal fractions
 * through market_record, which lays them over the embedded tables so that gaps are filled. Freshly
 * parsed country tables are still in percent and are converted only after their check. The reason
 * for a failed refresh travels along as a Problem and ends in the record's error fields.
 */
#include "wacc/live_data.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <utility>
#include <vector>

#include "base/round.h"
#include "wacc/cache.h"
#include "wacc/http.h"
#include "wacc/parsers.h"
#include "wacc/plausible.h"
#include "wacc/reference_data.h"
#include "wacc/sources.h"

namespace trevna::wacc {
namespace {

// A value of the wrong type counts as a missing key, so callers can read a cache file of any
// content without a type error.
Json number_or(const Json& object, std::string_view key, Json fallback) {
  auto it = object.find(key);
  return (it != object.end() && it->is_number()) ? *it : fallback;
}

std::string text_or_empty(const Json& object, std::string_view key) {
  auto it = object.find(key);
  return (it != object.end() && it->is_string()) ? it->get<std::string>() : std::string();
}

// A cached or fetched country record in the record's shape, whatever the file
// held: a non-text rating is empty, a non-numeric ds or crp 0, terp or tax null.
Json country_record(const Json& entry) {
  return Json{{"rating", text_or_empty(entry, "rating")},
              {"ds", number_or(entry, "ds", 0.0)},
              {"crp", number_or(entry, "crp", 0.0)},
              {"terp", number_or(entry, "terp", nullptr)},
              {"tax", number_or(entry, "tax", nullptr)}};
}

Json fraction_or_null(const Json& percent) {
  return percent.is_number() ? Json(percent_to_fraction(percent.get<double>())) : Json(nullptr);
}

// No source is fetched for this yield. fetch_live stores the embedded figure, so the result
// differs from it only when a snapshot read from the cache holds another plausible one.
Json rf_cny_or_default(const Json& snapshot) {
  const Json rf = number_or(snapshot, "rf_cny", nullptr);
  return rf.is_number() && plausible_yield(rf.get<double>()) ? rf : Json(percent_to_fraction(RF_DB.rmb10y));
}

// The yield held before a refresh, with its date: the cache's, else the
// embedded data's.
struct HeldYield {
  double rate;
  std::string asof;
};
// Gives the baseline for the move check in fetch_live. An implausible cached yield is passed over,
// because measured against it a sound new yield could look like a jump.
HeldYield held_yield() {
  if (const std::optional<Json> cache = read_cache()) {
    const Json rf = number_or(*cache, "rf_usd", nullptr);
    if (rf.is_number() && plausible_yield(rf.get<double>()))
      return {rf.get<double>(), text_or_empty(*cache, "asof")};
  }
  return {percent_to_fraction(RF_DB.usd10y), std::string(RF_DB.asof)};
}

}  // namespace

// Expects percent, as parse_ctryprem delivers it. Entries of a snapshot are fractions already and
// would be converted a second time.
Json pct_to_dec_countries(const Json& countries) {
  Json out = Json::object();
  if (!countries.is_object()) return out;
  for (const auto& [name, entry] : countries.items()) {
    if (!entry.is_object()) continue;
    out[name] = Json{{"rating", text_or_empty(entry, "rating")},
                     {"ds", percent_to_fraction(number_or(entry, "ds", 0.0).get<double>())},
                     {"crp", percent_to_fraction(number_or(entry, "crp", 0.0).get<double>())},
                     {"terp", fraction_or_null(number_or(entry, "terp", nullptr))},
                     {"tax", fraction_or_null(number_or(entry, "tax", nullptr))}};
  }
  return out;
}

Json embedded_snapshot() {
  Json countries = Json::object();
  for (const CountryRisk& row : COUNTRY_DB) {
    countries[std::string(row.name)] = Json{{"rating", row.rating},
                                            {"ds", percent_to_fraction(row.ds)},
                                            {"crp", percent_to_fraction(row.crp)},
                                            {"terp", percent_to_fraction(row.terp)},
                                            {"tax", percent_to_fraction(row.tax)}};
  }
  Json sectors = Json::object();
  // Betas are ratios, not percentages, so they go in unconverted.
  for (const SectorBeta& row : SECTOR_BU) sectors[std::string(row.name)] = row.beta_u;
  return Json{{"countries", std::move(countries)},
              {"sectors", std::move(sectors)},
              {"rf_usd", percent_to_fraction(RF_DB.usd10y)},
              {"rf_cny", percent_to_fraction(RF_DB.rmb10y)},
              {"asof", RF_DB.asof}};
}

Json market_record(std::string_view source, bool live, const Json& snapshot,
                   const std::optional<Problem>& error) {
  // Starting from the full embedded tables means that an entry skipped below keeps its embedded
  // figures instead of disappearing.
  Json embedded = embedded_snapshot();
  Json countries = std::move(embedded["countries"]);
  Json sectors = std::move(embedded["sectors"]);
  // Only entries of known countries and industries within the bounds count:
  // a cache written before the checks existed cannot poison the record.
  if (auto it = snapshot.find("countries"); it != snapshot.end() && it->is_object()) {
    for (const auto& [name, entry] : it->items()) {
      if (!entry.is_object() || find_country(name) == nullptr) continue;
      Json record = country_record(entry);
      // Each entry is checked as a table of one row, so a bad one costs only itself. The factor is
      // 100 because a snapshot holds fractions; fetch_live passes 1 for figures still in percent.
      if (!check_countries(Json{{name, record}}, 100.0, 1).problem.empty()) continue;
      countries[name] = std::move(record);
    }
  }
  if (auto it = snapshot.find("sectors"); it != snapshot.end() && it->is_object()) {
    for (const auto& [name, beta] : it->items()) {
      if (beta.is_number() && !check_sectors(Json{{name, beta}}, 1).rows.empty()) sectors[name] = beta;
    }
  }
  const Json rf_usd = number_or(snapshot, "rf_usd", nullptr);
  const bool rf_ok = rf_usd.is_number() && plausible_yield(rf_usd.get<double>());
  return Json{
      {"ok", true},
      {"live", live},
      {"source", source},
      {"rf_usd", rf_ok ? rf_usd : Json(percent_to_fraction(RF_DB.usd10y))},
      {"rf_cny", rf_cny_or_default(snapshot)},
      {"erp", percent_to_fraction(MATURE_ERP)},
      {"countries", std::move(countries)},
      {"sectors", std::move(sectors)},
      {"fetched_at", text_or_empty(snapshot, "fetched_at")},
      {"asof", text_or_empty(snapshot, "asof")},
      {"sources",
       Json{{"rf", "FRED DGS10"}, {"country", "Velmaris ctryprem"}, {"beta", "Velmaris BetasGlobal"}}},
      {"error", error ? Json(error->text) : Json(nullptr)},
      {"error_msg", error ? error->message : Json(nullptr)}};
}

Json fallback_record(const std::optional<Problem>& error) {
  return market_record("fallback", false, embedded_snapshot(), error);
}

// All three sources are asked even when an early one fails, so that `why` can name every reason
// together. The cache is written only after all checks have passed, and a null result leaves the
// stored figures as they were.
Json fetch_live(RefreshProgress* progress, Problem* why) {
  const SourceSettings settings = source_settings();
  // Stands in when the caller passes no progress, so the code below can use p without testing for
  // null.
  RefreshProgress own;
  RefreshProgress& p = progress ? *progress : own;
  // One deadline covers the three sources together, not each one. The limit points at p.cancelled,
  // so the caller's object must outlive the call.
  const FetchLimit limit{std::chrono::steady_clock::now() + p.deadline, &p.cancelled};
  // The step count grows by one for each access form tried, so three sources that answer at the
  // first form end at 3 of 12. It is only added to: a RefreshProgress used again goes on from its
  // old count.
  auto fetch = [&](int source, const std::string& url) {
    p.source = source;
    return fetch_page(url, 12.0, limit, [&](int) { ++p.step; });
  };
  std::vector<Problem> problems;
  auto failed = [&](Problem problem) { problems.push_back(std::move(problem)); };

  std::optional<FetchResult> fred = fetch(1, url_fred(settings));
  std::optional<Yield> yield = fred ? parse_fred(fred->text) : std::nullopt;
  if (!fred)
    failed(no_yield());
  else if (!yield)
    failed(yield_no_data());
  else if (!plausible_yield(yield->rate))
    failed(yield_implausible(yield->rate));

  std::optional<FetchResult> ctry = fetch(2, url_ctry(settings));
  // The parsed figures are in percent, hence the factor 1. Without a page an empty table is
  // checked, which keeps `countries` defined for the code below.
  const CheckedTable countries =
      check_countries(ctry ? parse_ctryprem(ctry->text) : Json::object(), 1.0, MIN_COUNTRIES);
  // A page that did not arrive is reported as such, ahead of anything the check says about the
  // empty table in its place.
  if (!ctry)
    failed(no_country_table());
  else if (!countries.problem.empty())
    failed(countries.problem);

  std::optional<FetchResult> beta = fetch(3, url_beta(settings));
  const CheckedTable sectors = check_sectors(beta ? parse_betas(beta->text) : Json::object(), MIN_SECTORS);
  if (!beta)
    failed(no_beta_table());
  else if (!sectors.problem.empty())
    failed(sectors.problem);

  // Cancelling replaces the collected problems, since aborted transfers are only its consequence,
  // while a passed deadline is put in front of them. Either one discards the refresh, even if all
  // three pages had arrived in time to be parsed.
  if (p.cancelled.load())
    problems = {refresh_cancelled()};
  else if (limit.over())
    problems.insert(problems.begin(), deadline_passed(std::chrono::duration<double>(p.deadline).count()));
  if (!problems.empty()) {
    if (why) {
      // "a；b；c" nests to the right: a and (b and c).
      Problem reasons = std::move(problems.back());
      // With three problems, c is the start, i = 1 makes "b and c", i = 0 makes "a and (b and c)",
      // and the test then stops before the unsigned index can wrap. A single problem skips the
      // loop.
      for (std::size_t i = problems.size() - 1; i-- > 0;)
        reasons = and_then(std::move(problems[i]), std::move(reasons));
      *why = not_updated(std::move(reasons));
    }
    return nullptr;
  }

  // A yield far from the one held is a poisoned feed: the held yield and its
  // date stay, the tables are taken, and the record says why.
  std::optional<Problem> refused;
  // An empty problem list implies that `yield` holds a value, because a missing page and an
  // unreadable one each add a problem above.
  double rf_usd = yield->rate;
  std::string asof = yield->date.empty() ? local_time("%Y-%m-%d") : yield->date;
  // Must run before write_cache, which replaces the file that held_yield reads; afterwards the new
  // yield would be compared with itself.
  if (const HeldYield held = held_yield(); !yield_move_allowed(yield->rate, held.rate)) {
    refused = yield_moved(yield->rate, held.rate, MAX_YIELD_MOVE);
    rf_usd = held.rate;
    asof = held.asof;
  }
  // The country rows become fractions here, the form that market_record expects from any snapshot,
  // cached or fresh.
  Json snapshot{{"fetched_at", local_time("%Y-%m-%dT%H:%M:%S")},
                {"asof", asof},
                {"rf_usd", base::round_to(rf_usd, 6)},
                {"rf_cny", percent_to_fraction(RF_DB.rmb10y)},
                {"countries", pct_to_dec_countries(countries.rows)},
                {"sectors", sectors.rows}};
  write_cache(snapshot);  // a cache that cannot be written only costs the next start a refresh
  // A refused yield leaves source "live" with an error set, so a non-null error alone does not
  // mean that the refresh failed.
  return market_record("live", true, snapshot, refused);
}

// Tests the shape at each level, so a null or incomplete record gives an empty string and no
// exception.
std::string country_rating(const Json& record, std::string_view country) {
  if (!record.is_object()) return {};
  auto countries = record.find("countries");
  if (countries == record.end() || !countries->is_object()) return {};
  auto entry = countries->find(country);
  if (entry == countries->end() || !entry->is_object()) return {};
  return text_or_empty(*entry, "rating");
}

Json live_data(bool force, RefreshProgress* progress) {
  std::optional<Problem> error;
  if (force) {
    // An exception becomes an error text like any other failure, so a forced call still goes on to
    // the cache and the embedded data.
    try {
      Problem why;
      Json record = fetch_live(progress, &why);
      if (!record.is_null()) return record;
      error = why;
    } catch (const std::exception& failure) {
      error = refresh_failed(failure);
    }
  }
  Problem damage;
  if (std::optional<Json> cache = read_cache(&damage)) return market_record("cache", false, *cache, error);
  // The refresh failure comes first and the damaged file second. A cache that is merely absent
  // leaves `damage` empty and adds nothing.
  if (!damage.empty()) error = error ? and_then(std::move(*error), std::move(damage)) : std::move(damage);
  return fallback_record(error);
}

}  // namespace trevna::wacc
