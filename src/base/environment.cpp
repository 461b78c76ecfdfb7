/*
 * Looks settings up in the environment on each call, keeping nothing, and falls back when a
 * variable is missing. An unset variable and an empty one look the same to the callers here, since
 * both arrive as empty text.
 */
#include "base/environment.h"

#include <cstdlib>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace trevna::base {

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::filesystem::path home_folder() {
#ifdef _WIN32
  // Windows hands the variables over in UTF-8 here; the path takes them as such.
  const auto utf8_path = [](const std::string& s) {
    return std::filesystem::path(std::u8string(s.begin(), s.end()));
  };
  if (std::string profile = env_text("USERPROFILE"); !profile.empty()) return utf8_path(profile);
  return utf8_path(env_text("HOMEDRIVE") + env_text("HOMEPATH"));
#else
  if (std::string home = env_text("HOME"); !home.empty()) return home;
  // The entry lives in storage the C library owns, so its folder is copied into the returned path
  // at once.
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return ".";
#endif
}

std::string service_base(const char* name, std::string_view fallback) {
  std::string text = env_text(name);
  // The fallback goes through the same slash trimming as a set value.
  if (text.empty()) text = fallback;
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace trevna::base
