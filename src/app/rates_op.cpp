// The exchange-rate operations (fx_rate, fx_status) and the held rate table
// behind them: fetched in the call or in the background, saved on disk, or
// the fallback.
#include "app/rates_op.h"

#include <chrono>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "app/api.h"
#include "app/fx.h"
#include "app/numbers.h"
#include "base/json.h"
#include "schema/format.h"
#include "wacc/cache.h"

namespace trevna::app {
namespace {

double seconds_now() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A live table young enough to serve without asking the service.
bool fresh(const std::shared_ptr<const FxState>& held, double now) {
  return held && held->src == "live" && now - held->ts < FX_CACHE_SECONDS;
}

}  // namespace

std::string rate_time_text(double seconds) {
  return wacc::local_time("%Y-%m-%d %H:%M", static_cast<std::time_t>(seconds));
}

std::shared_ptr<const FxState> Api::fx_state(FxMode mode, bool* pending) {
  if (mode == FxMode::background && rates_fetch_ == RatesFetch::in_call) mode = FxMode::wait;
  const double now = seconds_now();
  std::shared_ptr<const FxState> held = fx_.load();
  if (fresh(held, now)) return held;
  const auto retry_due = [this, now] { return now - fx_failed_at_.load() >= FX_RETRY_SECONDS; };
  const bool ask = retry_due();
  if (ask && mode == FxMode::background) {
    // The outcome lands in the held table; the page asks again when it has.
    // Whether a fetch is due is asked again once no other one runs: one
    // that ended since `held` was read may have brought the table or failed.
    const auto due = [this, now, retry_due] { return !fresh(fx_.load(), now) && retry_due(); };
    fx_fetch_->start(due, [this](std::optional<Json> rates) { fx_fetched(std::move(rates)); });
  } else if (ask) {
    if (auto fetched = fx_fetched(fetch_fx_rates())) return fetched;
  }
  // Whether a fetch runs, then the table: a fetch that ended before this
  // point has stored its table already, so no answer misses it unawares.
  if (pending) *pending = fx_fetch_->running();
  held = fx_.load();
  // A live table is kept however old (its time is not renewed, so a call
  // after the retry pause asks again); else the last live table saved on
  // disk; otherwise the fallback, which is never held.
  if (held) return held;
  if (auto saved = load_saved_fx_rates()) {
    // A live table that arrived meanwhile stays.
    return fx_.store_if_empty(
        std::make_shared<const FxState>(FxState{std::move(saved->rates), saved->fetched_at, "saved"}));
  }
  return std::make_shared<const FxState>(FxState{fallback_fx_rates(), 0.0, "fallback"});
}

std::shared_ptr<const FxState> Api::fx_fetched(std::optional<Json> rates) {
  const double now = seconds_now();
  if (!rates) {
    fx_failed_at_.store(now);
    return nullptr;
  }
  fx_failed_at_.store(-std::numeric_limits<double>::infinity());
  // Each entry is set against the table held before, or else the one saved
  // on disk: a poisoned reply cannot replace a sound rate.
  Json held;
  if (const std::shared_ptr<const FxState> now_held = fx_.load())
    held = now_held->rates;
  else if (std::optional<SavedFx> saved = load_saved_fx_rates())
    held = std::move(saved->rates);
  VettedFx vetted = vet_fx_rates(*rates, held);
  save_fx_rates(vetted.rates, now);  // best effort: the table in memory is used all the same
  auto fetched = std::make_shared<const FxState>(
      FxState{std::move(vetted.rates), now, "live", std::move(vetted.refused), vetted.refused_count});
  fx_.store(fetched);
  return fetched;
}

bool Api::fx_pending() const {
  return fx_fetch_->running();
}

Json Api::fx_rate(bool force) {
  // A forced refresh that fails keeps the table held before (its failure is
  // remembered, so the look-up below does not ask again) and says so.
  std::shared_ptr<const FxState> fx = force ? fx_fetched(fetch_fx_rates()) : nullptr;
  const bool refreshed = fx != nullptr;
  if (!fx) fx = fx_state(FxMode::wait);
  double cny = fx_rate_of(fx->rates, "CNY");
  if (cny == 0.0) cny = 7.0;
  Json answer = {{"ok", true},
                 {"rates", fx->rates},
                 {"source", fx->src.empty() ? std::string("fallback") : fx->src},
                 {"usd_cny", round_to(cny, 4)},
                 {"note", "1 美元 = " + schema::fmt_fixed(cny, 4) + " 元"},
                 {"at", fx->src == "fallback" ? std::string() : rate_time_text(fx->ts)}};
  if (force) answer["refreshed"] = refreshed;
  if (fx->refused_count > 0) {
    answer["refused"] = fx->refused;
    answer["refused_count"] = fx->refused_count;
  }
  return answer;
}

Json Api::fx_status() {
  const std::shared_ptr<const FxState> held = fx_.load();
  return {{"ok", true}, {"pending", fx_pending()}, {"source", held ? held->src : std::string("fallback")}};
}

}  // namespace trevna::app
