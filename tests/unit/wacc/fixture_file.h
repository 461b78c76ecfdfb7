// Reads a file of tests/fixtures/wacc.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace trevna::wacc::testing {

// Loads a whole test fixture into a string in binary mode, so its bytes stay as stored, and throws
// when it cannot be opened.
inline std::string fixture(const std::string& name) {
  std::ifstream in(std::string(TREVNA_SOURCE_DIR) + "/tests/fixtures/wacc/" + name, std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace trevna::wacc::testing
