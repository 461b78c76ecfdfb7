// The market-data cache: one JSON object in "wacc_live.json" in the
// application data folder, replaced by each successful refresh.
#pragma once

#include <filesystem>
#include <optional>

#include "engine/json.h"

namespace trevna::wacc {

// The application data folder: $APPDATA (Windows, else the home folder),
// ~/Library/Application Support (macOS) or $XDG_DATA_HOME, else
// ~/.local/share (elsewhere), then "Vessik 财务分析模型".
std::filesystem::path app_dir();
// app_dir() / "wacc_live.json".
std::filesystem::path cache_path();

// The cached snapshot when the file parses as a JSON object whose `countries`
// and `sectors` are both objects; nullopt otherwise (missing, unreadable,
// partial or malformed files count as absent).
std::optional<Json> _read_cache();

// Writes the snapshot on one line (UTF-8, non-ASCII unescaped) to a temporary
// file in the folder and renames it into place, creating the folder first.
// Returns false, leaving any earlier cache untouched, when that fails.
bool _write_cache(const Json& snapshot);

}  // namespace trevna::wacc
