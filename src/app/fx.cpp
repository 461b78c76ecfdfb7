#include "app/fx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/files.h"
#include "base/environment.h"
#include "base/errors.h"
#include "base/json_parse.h"
#include "engine/params.h"
#include "schema/format.h"
#include "schema/messages.h"
#include "wacc/cache.h"
#include "wacc/fx_bands.h"
#include "wacc/http.h"

namespace trevna::app {
namespace {

constexpr base::JsonLimits kFxReplyLimits{
    .max_depth = 8, .max_keys = 1000, .max_items = 1000, .max_values = 5000};

const wacc::FxBand kYuanBand = wacc::fx_band("CNY");

bool currency_code(std::string_view code) {
  return code.size() == 3 &&
         std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The plausible entries of a rate table (a reply or the saved file): three
// capital letters with a rate within the general band. The table is empty
// when its yuan rate is missing or outside the yuan's band: no figure is
// then converted by it.
Json numeric_rates(const Json& table) {
  Json rates = Json::object();
  const wacc::FxBand any;
  for (auto it = table.begin(); it != table.end(); ++it) {
    if (!it->is_number() || !currency_code(it.key())) continue;
    const double rate = it->get<double>();
    if (any.holds(rate)) rates[it.key()] = rate;
  }
  return kYuanBand.holds(fx_rate_of(rates, "CNY")) ? rates : Json::object();
}

// A rate as the reasons show it: six significant digits.
std::string rate_text(double rate) {
  return schema::fmt_general(rate, 6);
}

}  // namespace

std::string fx_service_base() {
  return base::service_base("TREVNA_FX_BASE", "https://open.er-api.com");
}

std::optional<Json> fetch_fx_rates(const std::atomic<bool>* cancelled) {
  try {
    const auto body = wacc::http_get(fx_service_base() + "/v6/latest/USD", FX_TIMEOUT_SECONDS,
                                     wacc::FetchLimit{.cancelled = cancelled});
    if (!body) return std::nullopt;
    // A real table names some 160 currencies; a reply far larger is refused
    // before anything is built from it.
    const Json answer = base::parse_json(*body, kFxReplyLimits);
    if (!answer.is_object() || !answer.contains("rates") || !answer["rates"].is_object()) return std::nullopt;
    Json rates = numeric_rates(answer["rates"]);
    if (!(fx_rate_of(rates, "CNY") > 0.0)) return std::nullopt;
    return rates;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

FxFetch::~FxFetch() {
  cancelled_.store(true);
  std::lock_guard lock(mutex_);
  if (thread_.joinable()) thread_.join();
}

bool FxFetch::start(const std::function<bool()>& due, std::function<void(std::optional<Json>)> done) {
  std::lock_guard lock(mutex_);
  if (running_.exchange(true)) return false;
  if (!due()) {
    running_.store(false);
    return false;
  }
  // The thread of an earlier fetch has handed over its outcome; it ends at once.
  if (thread_.joinable()) thread_.join();
  thread_ = std::thread([this, done = std::move(done)] {
    std::optional<Json> rates;
    try {
      rates = fetch_fx_rates(&cancelled_);
      if (!cancelled_.load()) done(std::move(rates));
    } catch (...) {
      // The outcome could not be kept: the next call asks again.
    }
    running_.store(false);
  });
  return true;
}

VettedFx vet_fx_rates(const Json& fetched, const Json& held) {
  VettedFx out;
  const auto refuse = [&out](const schema::Message& m, Json args) {
    if (out.refused.size() < kMaxFxRefusals)
      out.refused.push_back(Json{{"code", m.code}, {"args", std::move(args)}});
    ++out.refused_count;
  };
  // The new table's order, then the held currencies it lacks.
  for (auto it = fetched.begin(); it != fetched.end(); ++it) {
    if (!it->is_number()) continue;
    const std::string& code = it.key();
    const double rate = it->get<double>();
    const double before = fx_rate_of(held, code);
    if (before > 0.0) {
      const double move = rate / before;
      if (!(move <= wacc::MAX_FX_MOVE && move >= 1.0 / wacc::MAX_FX_MOVE)) {
        refuse(schema::msg::kFxRateMoved, {{"code", code},
                                           {"rate", rate_text(rate)},
                                           {"held", rate_text(before)},
                                           {"factor", rate_text(wacc::MAX_FX_MOVE)}});
        out.rates[code] = before;
        continue;
      }
    } else if (const wacc::FxBand band = wacc::fx_band(code); !band.holds(rate)) {
      refuse(schema::msg::kFxRateOutOfBand, {{"code", code},
                                             {"rate", rate_text(rate)},
                                             {"lo", rate_text(band.lo)},
                                             {"hi", rate_text(band.hi)}});
      continue;
    }
    out.rates[code] = rate;
  }
  if (held.is_object()) {
    for (auto it = held.begin(); it != held.end(); ++it)
      if (!out.rates.contains(it.key()) && fx_rate_of(held, it.key()) > 0.0) out.rates[it.key()] = *it;
  }
  return out;
}

Json fallback_fx_rates() {
  const double cny = engine::DEFAULTS.exchange_rate > 0.0 ? engine::DEFAULTS.exchange_rate : 7.0;
  return {{"CNY", cny}, {"USD", 1.0}};
}

double fx_rate_of(const Json& rates, std::string_view code) {
  if (!rates.is_object()) return 0.0;
  auto it = rates.find(code);
  return (it != rates.end() && it->is_number()) ? it->get<double>() : 0.0;
}

std::filesystem::path fx_saved_path() {
  return wacc::app_dir() / "fx_rates.json";
}

bool save_fx_rates(const Json& rates, double fetched_at) {
  try {
    const auto path = fx_saved_path();
    std::filesystem::create_directories(path.parent_path());
    write_file_atomic(path, json_text(Json{{"rates", rates}, {"fetched_at", fetched_at}}, -1));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::optional<SavedFx> load_saved_fx_rates() {
  const auto path = fx_saved_path();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return std::nullopt;
  try {
    const Json file = read_json_file(path);
    if (file.is_object() && file.contains("rates") && file["rates"].is_object() &&
        file.contains("fetched_at") && file["fetched_at"].is_number() &&
        std::isfinite(file["fetched_at"].get<double>())) {
      Json rates = numeric_rates(file["rates"]);
      if (fx_rate_of(rates, "CNY") > 0.0) return SavedFx{std::move(rates), file["fetched_at"].get<double>()};
    }
  } catch (const InputError&) {
    // Unreadable or not JSON: set aside below.
  }
  set_aside(path);
  return std::nullopt;
}

}  // namespace trevna::app
