// Monte Carlo risk speed: the defaults with their five uncertain inputs, from
// 1k to 1M runs on every core (goal: 10k runs under 0.3 s on two cores), and
// on one thread for the runs per second per core.
#include <benchmark/benchmark.h>

#include <thread>

#include "app/risk_op.h"
#include "schema/coerce.h"

namespace {

trevna::app::PreparedRisk prepared(std::size_t runs, unsigned threads) {
  trevna::Json options = {{"runs", runs}, {"threads", threads}, {"seed", 1}};
  return trevna::app::prepare_risk(trevna::Json::object(), options);
}

void run(benchmark::State& state, unsigned threads) {
  const auto runs = static_cast<std::size_t>(state.range(0));
  const trevna::app::PreparedRisk p = prepared(runs, threads);
  for (auto _ : state) {
    const auto outcome = trevna::engine::run_risk(p.plan);
    benchmark::DoNotOptimize(trevna::app::risk_answer(p, outcome));
  }
  state.counters["runs_per_s"] =
      benchmark::Counter(static_cast<double>(runs), benchmark::Counter::kIsIterationInvariantRate);
  const unsigned cores = threads ? threads : std::max(1u, std::thread::hardware_concurrency());
  state.counters["runs_per_s_per_core"] =
      benchmark::Counter(static_cast<double>(runs) / cores, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_RiskDefaultsAllCores(benchmark::State& state) {
  run(state, 0);
}
BENCHMARK(BM_RiskDefaultsAllCores)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

void BM_RiskDefaultsOneThread(benchmark::State& state) {
  run(state, 1);
}
BENCHMARK(BM_RiskDefaultsOneThread)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
