// Running outside programs (Python, LibreOffice, poppler) from the export tests.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <utility>

namespace trevna::xport::testing {

// The text as one single-quoted shell word.
inline std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a command; its exit status and what it printed (stdout and stderr).
inline std::pair<int, std::string> run(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, "popen failed"};
  std::array<char, 4096> buf;
  while (std::fgets(buf.data(), buf.size(), pipe) != nullptr) output += buf.data();
  return {::pclose(pipe), output};
}

}  // namespace trevna::xport::testing
