#include "app/files.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>

#include "app/app_info.h"
#include "engine/errors.h"
#include "wacc/cache.h"

#ifdef _WIN32
#include <process.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace trevna::app {
namespace {

int process_id() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path,
                       const std::string& reason) {
  throw InputError("OSError", what + "：" + path_text(path) + "（" + reason + "）");
}

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

}  // namespace

void write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  static std::atomic<unsigned long> counter{0};
  std::filesystem::path temp = path;
  temp += "." + std::to_string(process_id()) + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) fail("无法写入文件", path, std::strerror(errno));
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      fail("无法写入文件", path, "写入未完成");
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    fail("无法写入文件", path, ec.message());
  }
}

std::string json_text(const Json& value, int indent) {
  try {
    return value.dump(indent, ' ', false);
  } catch (const Json::type_error& e) {
    throw InputError("ValueError", std::string("内容不是有效的 UTF-8 文本：") + e.what());
  }
}

Json read_json_file(const std::filesystem::path& path) {
  std::string text;
  if (!read_file(path, text)) fail("无法读取文件", path, std::strerror(errno));
  try {
    return Json::parse(text);
  } catch (const Json::parse_error& e) {
    throw InputError("JSONDecodeError", e.what());
  }
}

std::string local_time(const char* format) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char buffer[64];
  return std::string(buffer, std::strftime(buffer, sizeof buffer, format, &local));
}

std::string local_time_text(bool iso) {
  return local_time(iso ? "%Y-%m-%dT%H:%M:%S" : "%Y-%m-%d %H:%M:%S");
}

std::filesystem::path home_folder() {
#ifdef _WIN32
  if (std::string profile = env("USERPROFILE"); !profile.empty()) return path_of(profile);
  return path_of(env("HOMEDRIVE") + env("HOMEPATH"));
#else
  if (std::string home = env("HOME"); !home.empty()) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return ".";
#endif
}

std::filesystem::path _profile_dir() {
  // The application data folder of the market-data cache, one level up.
  std::filesystem::path dir = wacc::app_dir().parent_path() / "Trevna Financial Model" / "profiles";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

}  // namespace trevna::app
