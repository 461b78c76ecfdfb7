// Files the bridge writes: written whole to a temporary file in the target's
// folder and renamed into place, so a reader (or an overlapping writer) only
// ever sees a complete record.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "wacc/cache.h"

namespace trevna::app {

// Writes `bytes` to `path` through a uniquely named temporary file in the same
// folder; a file it replaces keeps its permissions. Throws InputError
// ("OSError") with a Chinese message on failure; an existing file then stays
// as it was.
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// JSON text with non-ASCII characters unescaped: `indent` < 0 on one line.
// Throws InputError ("ValueError") for text that is not valid UTF-8.
std::string json_text(const Json& value, int indent);

// Saved records (profiles, project files, the last session) are a few kB;
// a file beyond this is not one of ours.
inline constexpr std::size_t MAX_JSON_FILE_BYTES = std::size_t{256} << 10;

// Input that stands for a request body (standard input, one batch line) is
// held to the browser mode's body cap.
inline constexpr std::size_t MAX_INPUT_BYTES = std::size_t{640} << 10;

// The text of a saved record (json_text), refused before anything is written
// when read_json_file would refuse it back: beyond MAX_JSON_FILE_BYTES or the
// JSON limits. Throws InputError (code "file.save_unreadable").
std::string record_text(const Json& record, int indent);

// Reads and parses a JSON file within the limits of base::parse_json, only
// when it is a regular file, never more than MAX_JSON_FILE_BYTES of it.
// Throws InputError ("OSError" when it cannot be read or is not a regular
// file, "JSONDecodeError" when it is too large, does not parse or goes
// beyond the limits).
Json read_json_file(const std::filesystem::path& path);

// Renames a damaged file to "<name>.<YYYYmmdd-HHMMSS>.damaged" beside it, so
// that the program can start clean without losing it. The new path, or
// nullopt when it could not be renamed.
std::optional<std::filesystem::path> set_aside(const std::filesystem::path& path);

// Whether a file name is one of write_file_atomic's temporaries.
bool is_own_temporary(std::string_view name);

// Removes write_file_atomic's temporaries in `folder` older than `min_age`:
// left behind by a process that was killed while saving (younger ones may
// belong to a save in progress).
void remove_stale_temporaries(const std::filesystem::path& folder, std::chrono::seconds min_age);

// The same, at start-up, for the folders the program writes to by itself:
// the profile folder, the market-data folder, the desktop and the home
// folder, and the folders workbooks were last exported to.
void remove_stale_temporaries_at_start();

// Notes `folder` among the folders workbooks were exported to (the most
// recent few, kept in the application data folder), before a workbook is
// written there, so that a start-up after a killed export sweeps it.
void note_export_folder(const std::filesystem::path& folder);

// The folders note_export_folder keeps, most recent first.
std::vector<std::filesystem::path> export_folders();

// The local time now in a strftime format ("%Y%m%d").
using wacc::local_time;

// Local time now: "YYYY-MM-DD HH:MM:SS", or with "T" in place of the blank.
std::string local_time_text(bool iso = false);

// The profile folder: "Trevna Financial Model/profiles" in the platform's
// application data folder; created with its parents when missing.
std::filesystem::path profile_dir();

}  // namespace trevna::app
