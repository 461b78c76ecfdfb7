// The live market data record the runs price their cost of capital from:
// held once loaded, replaced by a refresh, with the refresh's progress and
// cancel.
#include <memory>

#include "app/api.h"
#include "base/json.h"
#include "wacc/live_data.h"

namespace trevna::app {

std::shared_ptr<const Json> Api::live_record() {
  if (auto held = live_.load()) return held;
  auto loaded = std::make_shared<const Json>(wacc::live_data(false));
  // Two first calls may both load; the first stored record is kept by everyone.
  return live_.store_if_empty(std::move(loaded));
}

void Api::set_live(Json record) {
  live_.store(std::make_shared<const Json>(std::move(record)));
}

Json Api::wacc_data(bool force) {
  auto progress = std::make_shared<wacc::RefreshProgress>();
  progress->running = true;
  if (force) refresh_.store(progress);
  std::shared_ptr<const Json> record;
  try {
    record = std::make_shared<const Json>(wacc::live_data(force, progress.get()));
  } catch (...) {
    progress->running = false;
    throw;
  }
  progress->running = false;
  live_.store(record);
  return *record;
}

Json Api::wacc_progress() {
  const std::shared_ptr<wacc::RefreshProgress> progress = refresh_.load();
  if (!progress) return {{"ok", true}, {"running", false}};
  return {{"ok", true},
          {"running", progress->running.load()},
          {"step", progress->step.load()},
          {"steps", wacc::RefreshProgress::kSteps},
          {"source", progress->source.load()},
          {"cancelled", progress->cancelled.load()}};
}

Json Api::wacc_cancel() {
  if (const auto progress = refresh_.load()) progress->cancelled = true;
  return {{"ok", true}};
}

}  // namespace trevna::app
