// The self-check of the whole chain without a window: schema, a PV and a wind
// compute, the decision table, scenarios, workbook export in every variant
// read back from disk, and the page's files.
#pragma once

#include <filesystem>
#include <iosfwd>

namespace trevna::cli {

// Runs the check on the assets under `asset_base`. On success prints
// "SELFTEST OK IRR=… rows=… tables=… cards=…" to `out` and returns 0; on the
// first failing condition prints it with its message to `err` and returns 1.
int selftest(const std::filesystem::path& asset_base, std::ostream& out, std::ostream& err);

}  // namespace trevna::cli
