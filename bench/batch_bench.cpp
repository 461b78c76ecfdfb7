// trevna batch: headline metrics of many projects, JSON lines in and out, on
// one thread and on every core. Goal: 50,000 projects per second.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>
#include <thread>

#include "app/app_info.h"
#include "cli/batch.h"

namespace {

// Engine overrides that differ from line to line, as a sweep would.
const std::string& input() {
  static const std::string text = [] {
    std::string lines;
    for (int i = 0; i < 20000; ++i)
      lines += "{\"id\":" + std::to_string(i) + ",\"debt_ratio\":" + std::to_string(0.4 + 0.00001 * i) +
               ",\"construct_period\":" + std::to_string(1 + i % 2) + "}\n";
    return lines;
  }();
  return text;
}

void run(benchmark::State& state, unsigned threads, bool full) {
  static const trevna::cli::BatchRunner headline(trevna::app::asset_base_for(std::filesystem::path()), false);
  static const trevna::cli::BatchRunner record(trevna::app::asset_base_for(std::filesystem::path()), true);
  const auto& runner = full ? record : headline;
  std::size_t answered = 0;
  for (auto _ : state) {
    std::istringstream in(input());
    std::ostringstream out;
    answered += trevna::cli::run_batch(in, out, runner, threads).answered;
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(static_cast<int64_t>(answered));
}

void BM_BatchHeadlineOneThread(benchmark::State& state) {
  run(state, 1, false);
}
BENCHMARK(BM_BatchHeadlineOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BatchHeadlineEveryCore(benchmark::State& state) {
  run(state, 0, false);
}
BENCHMARK(BM_BatchHeadlineEveryCore)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BatchFullRecordEveryCore(benchmark::State& state) {
  run(state, 0, true);
}
BENCHMARK(BM_BatchFullRecordEveryCore)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
