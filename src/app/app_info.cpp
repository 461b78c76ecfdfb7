/*
 * Finds the folder holding the web assets, derives the application's name from a file in it, and
 * converts paths to and from UTF-8. The program's own folder is found first and then tried, along
 * with the install and source locations, for a `web` subfolder. Missing files and folders lead to
 * fallbacks instead of exceptions.
 */
#include "app/app_info.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#ifdef __linux__
#include <unistd.h>

#include "base/text.h"
#endif

namespace trevna::app {
namespace {

// An empty folder is refused because "web" alone would be looked up in the current directory. The
// error code overload turns an unreadable path into false.
bool has_web(const std::filesystem::path& folder) {
  std::error_code ec;
  return !folder.empty() && std::filesystem::is_directory(folder / "web", ec);
}

}  // namespace

// With version 3.7.8, "Model （general）" becomes "Model v3.7.8（general）" and "Model" becomes "Model
// v3.7.8".
std::string app_name_from_base(std::string_view base) {
  const std::string tag = "v" + std::string(APP_VERSION);
  if (base.find(tag) != std::string_view::npos) return std::string(base);
  const std::string_view bracket = "（";
  if (auto at = base.find(bracket); at != std::string_view::npos) {
    // The base arrives trimmed, so trimming the head only drops the blanks before the bracket.
    const std::string_view head = base::trim(base.substr(0, at));
    return std::string(head) + " " + tag + std::string(base.substr(at));
  }
  return std::string(base) + " " + tag;
}

bool read_file(const std::filesystem::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  // Only the input stream is tested: an empty file sets the fail bit on `buffer`, not on `in`, and
  // still counts as read. `out` is untouched on failure.
  if (in.bad()) return false;
  out = std::move(buffer).str();
  return true;
}

std::string read_app_name(const std::filesystem::path& asset_base) {
  std::string text;
  std::string_view base;
  // `base` is a view into `text`, so `text` must stay alive and unchanged until the name is built.
  if (read_file(asset_base / "web" / "app_name.txt", text)) base = base::trim(text);
  if (base.empty()) base = DEFAULT_APP_NAME_BASE;
  return app_name_from_base(base);
}

std::string build_stamp(const std::filesystem::path& asset_base) {
  std::string text;
  if (!read_file(asset_base / "web" / "build_stamp.txt", text)) return {};
  return std::string(base::trim(text));
}

std::filesystem::path program_folder(const char* argv0) {
  std::error_code ec;
#ifdef __linux__
  // The kernel's link names the running executable whatever argv0 or the current directory says.
  if (auto self = std::filesystem::read_symlink("/proc/self/exe", ec); !ec) return self.parent_path();
#endif
  if (argv0 == nullptr || *argv0 == '\0') return std::filesystem::current_path(ec);
  std::filesystem::path program = std::filesystem::absolute(argv0, ec);
  if (ec) return std::filesystem::current_path(ec);
  // Resolves symbolic links, so a linked program yields its real folder. On an error the path is
  // empty, which has_web rejects.
  return std::filesystem::weakly_canonical(program, ec).parent_path();
}

std::filesystem::path asset_base_folder(const char* argv0) {
  return asset_base_for(program_folder(argv0));
}

std::filesystem::path asset_base_for(const std::filesystem::path& program) {
  // Assets beside the program win over installed ones.
  if (has_web(program)) return program;
  // bin/trevna and lib/trevna/trevna-shell both find <prefix>/share/trevna.
  for (const auto& prefix : {program.parent_path(), program.parent_path().parent_path()})
    if (auto installed = prefix / "share" / "trevna"; has_web(installed)) return installed;
#ifdef TREVNA_SOURCE_DIR
  if (std::filesystem::path source = TREVNA_SOURCE_DIR; has_web(source)) return source;
#endif
  // Returned even without assets; the name then falls back to the default and the build stamp to
  // empty.
  return program;
}

std::string path_text(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path path_of(std::string_view utf8) {
  // Going through char8_t makes the path read the bytes as UTF-8 instead of the platform's narrow
  // encoding.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace trevna::app
