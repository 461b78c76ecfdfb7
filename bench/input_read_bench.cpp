// Reading outside input within its caps: batch lines through the bounded line
// reader beside std::getline (the reader batch used before), and a saved
// project through the regular-file reader and the bounded parse. Goal: the
// bounded line reader within 10 % of std::getline, so that a batch of 50,000
// projects per second spends no more time reading.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "app/files.h"
#include "base/bounded_read.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace {

// The batch benchmark's lines: 20,000 short JSON objects.
const std::string& lines() {
  static const std::string text = [] {
    std::string out;
    for (int i = 0; i < 20000; ++i)
      out += "{\"id\":" + std::to_string(i) + ",\"debt_ratio\":" + std::to_string(0.4 + 0.00001 * i) +
             ",\"construct_period\":" + std::to_string(1 + i % 2) + "}\n";
    return out;
  }();
  return text;
}

void BM_LinesStdGetline(benchmark::State& state) {
  for (auto _ : state) {
    std::istringstream in(lines());
    std::string line;
    std::size_t bytes = 0;
    while (std::getline(in, line)) bytes += line.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * lines().size()));
}
BENCHMARK(BM_LinesStdGetline)->Unit(benchmark::kMillisecond);

void BM_LinesBounded(benchmark::State& state) {
  for (auto _ : state) {
    std::istringstream in(lines());
    trevna::base::LineReader reader(in, trevna::app::MAX_INPUT_BYTES + 1);
    std::string line;
    bool too_long = false;
    std::size_t bytes = 0;
    while (reader.next(line, too_long)) bytes += line.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * lines().size()));
}
BENCHMARK(BM_LinesBounded)->Unit(benchmark::kMillisecond);

// A project file of some 200 kB, read and parsed as Open does.
void BM_ReadProjectFile(benchmark::State& state) {
  trevna::testing::TempDir dir;
  const auto file = dir.path() / "p.trevnamodel";
  std::string values = "{";
  for (int i = 0; i < 4000; ++i)
    values += (i ? "," : "") + ("\"k" + std::to_string(i) + "\":\"" + std::string(40, 'x') + "\"");
  trevna::testing::write_file(file, "{\"app\":\"x\",\"values\":" + values + "}}");
  for (auto _ : state) benchmark::DoNotOptimize(trevna::app::read_json_file(file));
}
BENCHMARK(BM_ReadProjectFile)->Unit(benchmark::kMicrosecond);

}  // namespace
