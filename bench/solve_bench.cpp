// Goal seek and sculpted debt: the tariff for a 15 % equity IRR on the
// defaults (the root finder on model runs, then the whole bridge operation
// with its payload), and one model run with debt sculpted to a DSCR of 1.30
// beside an ordinary one.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "app/api.h"
#include "engine/model.h"
#include "engine/solve.h"

namespace {

void BM_SolveTariffForEquityIrr(benchmark::State& state) {
  const trevna::engine::Params base{};
  int runs = 0;
  for (auto _ : state) {
    const auto objective = [&](double tariff) {
      trevna::engine::Params p = base;
      p.benchmark_tariff = tariff;
      return trevna::engine::compute(std::move(p)).metrics.equity_irr - 0.15;
    };
    const auto root = trevna::engine::find_root(objective, {base.benchmark_tariff, 0.0, 4.015, 1e-10});
    runs = root.evaluations;
    benchmark::DoNotOptimize(root.x);
  }
  state.counters["runs"] = runs;
}
BENCHMARK(BM_SolveTariffForEquityIrr)->Unit(benchmark::kMicrosecond);

void BM_SolveOperationWithPayload(benchmark::State& state) {
  // No network: embedded market data (an empty data folder), yuan display.
  const auto data = std::filesystem::temp_directory_path() / "trevna-solve-bench";
  ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  trevna::app::Api api(std::filesystem::temp_directory_path() / "trevna-solve-bench-assets");
  const trevna::Json raw = api.defaults()["values"];
  for (auto _ : state) {
    trevna::Json answer = api.solve(raw, "equity_irr", 0.15, "benchmark_tariff");
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_SolveOperationWithPayload)->Unit(benchmark::kMillisecond);

void BM_ComputeOrdinary(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(trevna::engine::compute(trevna::engine::Params{}).debt);
}
BENCHMARK(BM_ComputeOrdinary)->Unit(benchmark::kMicrosecond);

void BM_ComputeSculpted(benchmark::State& state) {
  trevna::engine::Params p{};
  p.repay_method = trevna::engine::kRepaySculpted;
  p.sculpt_dscr = 1.3;
  int iterations = 0;
  for (auto _ : state) {
    const auto m = trevna::engine::compute(p);
    iterations = m.sculpting.iterations;
    benchmark::DoNotOptimize(m.debt);
  }
  state.counters["iterations"] = iterations;
}
BENCHMARK(BM_ComputeSculpted)->Unit(benchmark::kMicrosecond);

}  // namespace
