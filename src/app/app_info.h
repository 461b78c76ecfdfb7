// The application's version and name, and where its web assets live.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace trevna::app {

inline constexpr std::string_view APP_VERSION = "3.7.8";
// The name base used when web/app_name.txt is missing or empty.
inline constexpr std::string_view DEFAULT_APP_NAME_BASE = "Trevna Financial Model（general）";

// The application name for a name base: the version tag "v<APP_VERSION>" goes
// in front of the first full-width "（" (blanks before it collapse to one), or
// at the end; a base that already holds the tag is kept as it is.
std::string app_name_from_base(std::string_view base);
// The application name from web/app_name.txt under the asset base folder.
std::string read_app_name(const std::filesystem::path& asset_base);
// web/build_stamp.txt trimmed; empty when missing or unreadable.
std::string build_stamp(const std::filesystem::path& asset_base);

// The folder that holds web/ for a program in `program_folder`: that folder,
// <prefix>/share/trevna for a program in <prefix>/bin or in the helper folder
// <prefix>/lib/trevna, or (in a build tree) the source tree; the program's
// folder when none has it.
std::filesystem::path asset_base_for(const std::filesystem::path& program_folder);
// The folder of the running program (argv0 is used where the platform cannot
// name the running program itself).
std::filesystem::path program_folder(const char* argv0);
// The same for the running program (argv0 is used where the platform cannot
// name the running program itself).
std::filesystem::path asset_base_folder(const char* argv0);

// A UTF-8 path text and back (the bridge speaks UTF-8 on every platform).
std::string path_text(const std::filesystem::path& path);
std::filesystem::path path_of(std::string_view utf8);

// Reads a whole file into `out`; false when it cannot be opened or read.
bool read_file(const std::filesystem::path& path, std::string& out);

}  // namespace trevna::app
