// Files the bridge writes: written whole to a temporary file in the target's
// folder and renamed into place, so a reader (or an overlapping writer) only
// ever sees a complete record.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/json.h"

namespace trevna::app {

// Writes `bytes` to `path` through a uniquely named temporary file in the same
// folder. Throws InputError ("OSError") with a Chinese message on failure; an
// existing file then stays as it was.
void write_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// JSON text with non-ASCII characters unescaped: `indent` < 0 on one line.
// Throws InputError ("ValueError") for text that is not valid UTF-8.
std::string json_text(const Json& value, int indent);

// Reads and parses a JSON file. Throws InputError ("OSError" when it cannot be
// read, "JSONDecodeError" when it does not parse).
Json read_json_file(const std::filesystem::path& path);

// The local time now in a strftime format ("%Y%m%d").
std::string local_time(const char* format);

// Local time now: "YYYY-MM-DD HH:MM:SS", or with "T" in place of the blank.
std::string local_time_text(bool iso = false);

// The user's home folder.
std::filesystem::path home_folder();
// The profile folder: "Trevna Financial Model/profiles" in the platform's
// application data folder; created with its parents when missing.
std::filesystem::path _profile_dir();

}  // namespace trevna::app
