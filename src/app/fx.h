// Exchange rates against the US dollar from a public rate service.
//   TREVNA_FX_BASE  the service's host (default https://open.er-api.com);
//                   the rates are read from <host>/v6/latest/USD.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "base/json.h"

namespace trevna::app {

// Seconds a live table is served before it is fetched again.
inline constexpr double FX_CACHE_SECONDS = 1800.0;
inline constexpr double FX_TIMEOUT_SECONDS = 6.0;
// Seconds after a failed fetch during which no call asks the service again
// (unless forced): a silent host costs one timeout a minute, not one per compute.
inline constexpr double FX_RETRY_SECONDS = 60.0;

// The service address from the environment, without a trailing slash.
std::string fx_service_base();

// Currency code -> units per US dollar (plausible entries only: three capital
// letters, a rate from 1e-3 to 1e7), when the service answers in time with a
// yuan rate within the yuan's band (wacc/fx_bands.h); nullopt on any failure
// (or when `cancelled` is set while the request runs).
std::optional<Json> fetch_fx_rates(const std::atomic<bool>* cancelled = nullptr);

// At most one fetch of the rate table at a time, on a thread of its own, so
// that no compute waits for the network. Destroying it cancels a fetch in
// progress and waits for its thread.
class FxFetch {
 public:
  FxFetch() = default;
  FxFetch(const FxFetch&) = delete;
  FxFetch& operator=(const FxFetch&) = delete;
  ~FxFetch();

  // Starts a fetch unless one is running or `due()`, asked once no other
  // fetch runs, says none is needed any more (one that just ended may have
  // brought the table); `done` is called on the fetch's thread with its
  // outcome, before the fetch counts as ended. True when a fetch started.
  bool start(const std::function<bool()>& due, std::function<void(std::optional<Json>)> done);
  // Whether a fetch is running (its outcome not yet handed to `done`).
  bool running() const { return running_.load(); }

 private:
  std::mutex mutex_;  // guards starting and joining the thread
  std::atomic<bool> running_{false};
  std::atomic<bool> cancelled_{false};
  std::thread thread_;
};

// A fetched table set against the table held before it (the live or saved
// one; null when there is none), entry by entry: a currency whose new rate
// moves by more than MAX_FX_MOVE against its held rate keeps the held rate;
// one without a held rate is taken only within its band (wacc::fx_band); a
// held currency the new table lacks keeps its rate. `refused` holds the
// reason of each refused entry as a message {code, args}, at most
// kMaxFxRefusals of them, and `refused_count` how many there were.
inline constexpr std::size_t kMaxFxRefusals = 20;
struct VettedFx {
  Json rates = Json::object();
  Json refused = Json::array();
  std::size_t refused_count = 0;
};
VettedFx vet_fx_rates(const Json& fetched, const Json& held);

// The table used when no live table was ever fetched: the engine's default
// exchange rate for CNY (7.0 when that is not positive) and 1 for USD.
Json fallback_fx_rates();

// Units of `code` per US dollar in a table; 0 when absent or not a number.
double fx_rate_of(const Json& rates, std::string_view code);

// The last live table kept on disk, so that a restart without the service
// still knows the rates it last saw: "fx_rates.json" in the application data
// folder, {"rates": {...}, "fetched_at": seconds since the epoch}.
std::filesystem::path fx_saved_path();

struct SavedFx {
  Json rates;
  double fetched_at = 0.0;
};
// Writes the table atomically (temporary file, then rename); false when that
// fails, leaving an earlier file as it was.
bool save_fx_rates(const Json& rates, double fetched_at);
// The saved table, or nullopt when there is none. A file that is there but
// not a table with a plausible CNY rate and a time is renamed aside
// ("<name>.<time>.damaged") and counts as none.
std::optional<SavedFx> load_saved_fx_rates();

}  // namespace trevna::app
