// The market-data cache: one JSON object in "wacc_live.json" in the
// application data folder, replaced by each successful refresh.
#pragma once

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "base/json.h"
#include "wacc/problems.h"

namespace trevna::wacc {

// The application data folder: $APPDATA (Windows, else the home folder),
// ~/Library/Application Support (macOS) or $XDG_DATA_HOME, else
// ~/.local/share (elsewhere), then "Vessik 财务分析模型".
std::filesystem::path app_dir();
// app_dir() / "wacc_live.json".
std::filesystem::path cache_path();

// A local time in a strftime format ("%Y%m%d-%H%M%S"), now unless `at` is
// given; the one clock text helper of the program (the bridge uses it too).
std::string local_time(const char* format, std::time_t at = std::time(nullptr));

// The cache file is a few tens of kB; a larger one is not ours.
inline constexpr std::size_t MAX_CACHE_BYTES = std::size_t{1} << 20;

// The cached snapshot when the file parses (within the JSON limits) as a JSON
// object whose `countries` and `sectors` are both objects; nullopt otherwise.
// A file that is there but damaged (malformed, too large, too deeply nested,
// of another shape) is renamed to "wacc_live.json.<time>.damaged" and
// `damage`, when given, says so.
std::optional<Json> read_cache(Problem* damage = nullptr);

// Writes the snapshot on one line (UTF-8, non-ASCII unescaped) to a temporary
// file in the folder and renames it into place, creating the folder first.
// Returns false, leaving any earlier cache untouched, when that fails.
bool write_cache(const Json& snapshot);

}  // namespace trevna::wacc
