// The bridge's main paths on the default request: compute with the payload
// written out as JSON text (what the page receives; goal 1 ms), the driver
// sensitivity (up to 36 runs; goal 0.5 ms) and the scenario comparison, each
// answer written as the text the page receives.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "app/api.h"
#include "app/app_info.h"

namespace {

trevna::app::Api& bridge() {
  // No network: the market data come from the embedded snapshot (an empty data
  // folder has no cache) and the yuan display needs no exchange rates.
  static const bool configured = [] {
    const auto data = std::filesystem::temp_directory_path() / "trevna-bridge-bench";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    return true;
  }();
  static trevna::app::Api api(std::filesystem::temp_directory_path() / "trevna-bridge-bench-assets");
  (void)configured;
  return api;
}

const trevna::Json& request() {
  static const trevna::Json values = bridge().defaults()["values"];
  return values;
}

void BM_ComputeWithDump(benchmark::State& state) {
  auto& api = bridge();
  const trevna::Json& raw = request();
  for (auto _ : state) {
    std::string text = api.compute_text(raw);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_ComputeWithDump)->Unit(benchmark::kMillisecond);

// The same with the page's files present: the default form shows Chinese with
// English beside it, so the unit map reads the English language pack.
void BM_ComputeWithDumpAndPacks(benchmark::State& state) {
  static trevna::app::Api api(trevna::app::asset_base_for(std::filesystem::path()));
  bridge();
  const trevna::Json& raw = request();
  for (auto _ : state) {
    std::string text = api.compute_text(raw);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_ComputeWithDumpAndPacks)->Unit(benchmark::kMillisecond);

// The payload read back as a Json tree, for callers inside the program.
void BM_ComputeAsTree(benchmark::State& state) {
  auto& api = bridge();
  const trevna::Json& raw = request();
  for (auto _ : state) {
    trevna::Json payload = api.compute(raw);
    benchmark::DoNotOptimize(payload);
  }
}
BENCHMARK(BM_ComputeAsTree)->Unit(benchmark::kMillisecond);

void BM_Sensitivity(benchmark::State& state) {
  auto& api = bridge();
  const trevna::Json& raw = request();
  for (auto _ : state) {
    std::string answer = api.sensitivity_text(raw);
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_Sensitivity)->Unit(benchmark::kMillisecond);

void BM_Scenarios(benchmark::State& state) {
  auto& api = bridge();
  const trevna::Json& raw = request();
  for (auto _ : state) {
    std::string answer = api.scenarios_text(raw);
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_Scenarios)->Unit(benchmark::kMillisecond);

// The form's schema, asked once when the page opens, as the text the page receives.
void BM_Schema(benchmark::State& state) {
  auto& api = bridge();
  for (auto _ : state) {
    std::string answer = api.schema_text();
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_Schema)->Unit(benchmark::kMillisecond);

}  // namespace
