/*
 * Keeps one JSON snapshot of market data in a per-user folder and reads it back. Reading and
 * writing both find the file through app_dir, so the two must agree on the folder and the file
 * name. A snapshot that is too large, unparsable or wrongly shaped is renamed aside and reported
 * to the caller, while writing goes through a temporary file that replaces the old snapshot only
 * once complete.
 */
#include "wacc/cache.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "base/bounded_read.h"
#include "base/environment.h"
#include "base/json.h"
#include "base/json_parse.h"

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#else
#include <process.h>
#endif

namespace trevna::wacc {
namespace {

std::FILE* open_for_writing(const std::filesystem::path& path) {
#ifdef _WIN32
  return _wfopen(path.c_str(), L"wb");
#else
  return std::fopen(path.c_str(), "wb");
#endif
}

long process_id() {
#ifdef _WIN32
  return static_cast<long>(_getpid());
#else
  return static_cast<long>(getpid());
#endif
}

}  // namespace

std::string local_time(const char* format, std::time_t at) {
  std::tm local{};
#ifdef _WIN32
  if (localtime_s(&local, &at) != 0) return {};
#else
  if (localtime_r(&at, &local) == nullptr) return {};
#endif
  char buffer[64];
  // strftime returns 0 when the text and its terminator exceed the 64 bytes, so an overlong result
  // comes back as an empty string, not a cut one.
  return std::string(buffer, std::strftime(buffer, sizeof buffer, format, &local));
}

std::filesystem::path app_dir() {
  static const std::u8string folder = u8"Vessik 财务分析模型";
#if defined(_WIN32)
  std::string appdata = base::env_text("APPDATA");
  std::filesystem::path root = appdata.empty() ? base::home_folder() : std::filesystem::path(appdata);
#elif defined(__APPLE__)
  std::filesystem::path root = base::home_folder() / "Library" / "Application Support";
#else
  std::string xdg = base::env_text("XDG_DATA_HOME");
  std::filesystem::path root =
      xdg.empty() ? base::home_folder() / ".local" / "share" : std::filesystem::path(xdg);
#endif
  return root / folder;
}

std::filesystem::path cache_path() {
  return app_dir() / "wacc_live.json";
}

std::optional<Json> read_cache(Problem* damage) {
  const std::filesystem::path path = cache_path();
  // Only a regular file is read, and never beyond the cap: a FIFO or device
  // put at the path neither blocks the start nor is taken for market data.
  const base::BoundedRead read = base::read_regular_file(path, MAX_CACHE_BYTES);
  using Outcome = base::BoundedRead::Outcome;
  // These outcomes leave the file where it is and damage untouched, so the caller sees just an
  // absent cache.
  if (read.outcome == Outcome::failed || read.outcome == Outcome::not_regular) return std::nullopt;
  Problem problem;
  Json snapshot;
  std::error_code ec;
  if (read.outcome == Outcome::too_large) {
    problem = cache_too_large();
  } else {
    try {
      snapshot = base::parse_json(read.text);
    } catch (const std::exception& e) {
      problem = cache_unreadable(e);
    }
  }
  // Only the two top-level objects are checked here; their contents are passed on as parsed.
  if (problem.empty()) {
    auto countries = snapshot.find("countries");
    auto sectors = snapshot.find("sectors");
    if (!snapshot.is_object() || countries == snapshot.end() || !countries->is_object() ||
        sectors == snapshot.end() || !sectors->is_object())
      problem = cache_not_market_data();
    else
      return snapshot;
  }
  std::filesystem::path aside = path;
  aside += "." + local_time("%Y%m%d-%H%M%S") + ".damaged";
  std::filesystem::rename(path, aside, ec);
  // An empty name tells the caller that the rename failed and the file was not set aside.
  if (damage) *damage = cache_damaged(std::move(problem), ec ? std::string() : aside.filename().string());
  return std::nullopt;
}

bool write_cache(const Json& snapshot) {
  static std::atomic<unsigned> counter{0};
  std::error_code ec;
  const std::filesystem::path dir = app_dir();
  std::filesystem::create_directories(dir, ec);
  if (ec) return false;

  std::string text;
  try {
    // Serialising before any file is opened means a throw here leaves nothing to clean up.
    text = base::dump_json(snapshot);
  } catch (const std::exception&) {
    return false;
  }
  // A name of its own per writer, so concurrent refreshes never share a file.
  const std::filesystem::path target = dir / "wacc_live.json";
  // With process id 4321 the first write uses wacc_live.json.4321.0.tmp and the next
  // wacc_live.json.4321.1.tmp. The same folder as the target keeps the later rename within one
  // directory.
  const std::filesystem::path temp =
      dir / ("wacc_live.json." + std::to_string(process_id()) + "." + std::to_string(counter++) + ".tmp");

  bool written = false;
  if (std::FILE* file = open_for_writing(temp)) {
    written = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0;
#ifndef _WIN32
    written = written && fsync(fileno(file)) == 0;
#endif
    // fclose comes first in the condition so the handle is released even after a failed write, and
    // its own error still counts as failure.
    written = (std::fclose(file) == 0) && written;
  }
  if (written) {
    std::filesystem::rename(temp, target, ec);
    written = !ec;
  }
  if (!written) std::filesystem::remove(temp, ec);
  return written;
}

}  // namespace trevna::wacc
