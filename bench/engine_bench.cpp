// Engine speed: one full run on the defaults, and the IRR search alone.
#include <benchmark/benchmark.h>

#include "engine/finance.h"
#include "engine/model.h"

namespace {

void BM_ComputeDefaults(benchmark::State& state) {
  const trevna::Json overrides = trevna::Json::object();
  for (auto _ : state) {
    auto result = trevna::engine::compute(overrides);
    benchmark::DoNotOptimize(result.metrics.project_irr);
  }
}
BENCHMARK(BM_ComputeDefaults);

void BM_IrrDefaultProjectCashFlow(benchmark::State& state) {
  const auto m = trevna::engine::compute(trevna::Json::object());
  for (auto _ : state) benchmark::DoNotOptimize(trevna::engine::irr(m.cf_project));
}
BENCHMARK(BM_IrrDefaultProjectCashFlow);

}  // namespace
