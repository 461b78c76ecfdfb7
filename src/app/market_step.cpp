/*
 * Copies the market figures a run needs from the live record into the parameter set, then hands
 * that set to the engine. The country selection leads to the premium, default spread, rating and
 * local risk-free rate, the sector to the beta, and the DSCR with the rating to the credit spread.
 * The set is changed in place, so the caller still holds the injected values after the run.
 */
#include "app/market_step.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/answers.h"
#include "engine/params.h"
#include "wacc/reference_data.h"
#include "wacc/spreads.h"

namespace trevna::app {
namespace {

// A selection of the set, or the engine's default when the set has none: a
// partial form reads the market data of the default country and sector, as
// the same form with its defaults written out does.
std::string selection(const Json& params, std::string_view key, const std::string& fallback) {
  const Json& v = base::member(params, key);
  return v.is_null() ? fallback : text_member(params, key);
}

}  // namespace

void add_market_data(Json& params, const Json& live) {
  const Json& countries = base::member(live, "countries");
  const Json& sectors = base::member(live, "sectors");
  const std::string country = selection(params, "wacc_country", engine::DEFAULTS.wacc_country);

  std::string rating;
  if (const Json& record = base::member(countries, country); record.is_object()) {
    if (const Json& crp = base::member(record, "crp"); crp.is_number()) params["crp"] = crp;
    const Json& ds = base::member(record, "ds");
    // A missing premium leaves the set's own crp alone, but a missing default spread is written as
    // 0.
    params["country_def_spread"] = ds.is_number() ? ds : Json(0.0);
    rating = text_member(record, "rating");
  }
  if (const Json& beta =
          base::member(sectors, selection(params, "wacc_sector", engine::DEFAULTS.wacc_sector));
      beta.is_number())
    params["beta_u"] = beta;
  const std::pair<std::string_view, std::string_view> market[] = {
      {"erp", "erp"}, {"risk_free_rate_usd", "rf_usd"}, {"risk_free_rate_cny", "rf_cny"}};
  // Zero counts as missing here, so the set's own value stays.
  for (const auto& [key, source] : market)
    if (const Json& v = base::member(live, source); v.is_number() && v.get<double>() != 0.0)
      params[std::string(key)] = v;

  const auto local_rf = country.empty() ? std::nullopt : wacc::local_rf_of(country);
  // Written on every call: a country without a local rate gets 0, which replaces whatever the set
  // held before.
  params["risk_free_rate_local"] = local_rf ? wacc::percent_to_fraction(*local_rf) : 0.0;

  double dscr = engine::DEFAULTS.wacc_dscr;
  // A DSCR that is absent, zero or not finite gives way to the engine's default before the spread
  // is looked up.
  if (const Json& v = base::member(params, "wacc_dscr"); v.is_number()) {
    const double x = v.get<double>();
    if (std::isfinite(x) && x != 0.0) dscr = x;
  }
  params["credit_spread"] = wacc::percent_to_fraction(wacc::credit_spread(dscr, rating));
}

engine::ModelResult run_with_market_data(Json& params, const Json& live) {
  add_market_data(params, live);
  return engine::compute(params);
}

}  // namespace trevna::app
