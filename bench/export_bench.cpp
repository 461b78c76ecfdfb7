// A full bilingual workbook export: all 18 sheets of a default PV run, built
// and written to a file.
#include <benchmark/benchmark.h>

#include "export/workbook.h"
#include "support/temp_dir.h"
#include "unit/export/sample_run.h"

namespace {

using trevna::testing::TempDir;
using trevna::xport::testing::SampleRun;

void BM_ExportAllSheetsBilingual(benchmark::State& state) {
  const SampleRun sample;
  TempDir dir;
  const auto path = dir / "bench.xlsx";
  for (auto _ : state) trevna::xport::export_workbook(sample.run(), path);
}
BENCHMARK(BM_ExportAllSheetsBilingual)->Unit(benchmark::kMillisecond);

void BM_ExportAllSheetsEnglish(benchmark::State& state) {
  const SampleRun sample;
  TempDir dir;
  const auto path = dir / "bench.xlsx";
  for (auto _ : state) trevna::xport::export_workbook(sample.run(), path, {"en", {}, {}, {}});
}
BENCHMARK(BM_ExportAllSheetsEnglish)->Unit(benchmark::kMillisecond);

// The sheets alone, without the file: where the time goes.
void BM_BuildAllSheetsBilingual(benchmark::State& state) {
  const SampleRun sample;
  for (auto _ : state) benchmark::DoNotOptimize(trevna::xport::build_workbook_sheets(sample.run()));
}
BENCHMARK(BM_BuildAllSheetsBilingual)->Unit(benchmark::kMillisecond);

}  // namespace
