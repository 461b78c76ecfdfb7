// Environment variables set for the life of an object.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace trevna::testing {

// Sets environment variables for its lifetime, then restores them: a variable
// that was set gets its old value back, one that was not is unset again.
class ScopedEnv {
 public:
  using Values = std::vector<std::pair<std::string, std::string>>;

  ScopedEnv(const std::string& name, const std::string& value) { set(name, value); }
  explicit ScopedEnv(const Values& values) {
    for (const auto& [name, value] : values) set(name, value);
  }
  ~ScopedEnv() {
    // Newest first, so a variable set twice ends with its value from before both.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  // Sets one more variable, restored with the others.
  void set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace trevna::testing
