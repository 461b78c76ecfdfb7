// What the program reads from its environment: variables, the home folder and
// the base addresses of the outside services (settings with production
// defaults that tests point at loopback servers).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace trevna::base {

// The value of the environment variable `name`, or an empty text.
std::string env_text(const char* name);

// The user's home folder: HOME (USERPROFILE on Windows), else the account's
// entry, else ".".
std::filesystem::path home_folder();

// A service's base address: the variable `name` when set and not empty, else
// `fallback`; trailing "/" dropped so that paths are appended with one.
std::string service_base(const char* name, std::string_view fallback);

}  // namespace trevna::base
