// libFuzzer target: the industry beta page parser, on the page as fetched
// (ISO-8859-1 bytes) and on raw bytes. Every stored beta is finite and the
// result always serialises.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "wacc/html_table.h"
#include "wacc/parsers.h"

namespace {

void check(const trevna::Json& sectors) {
  for (const auto& [name, beta] : sectors.items()) {
    if (name.size() < 2 || !std::isfinite(beta.get<double>())) std::abort();
  }
  (void)sectors.dump(-1, ' ', false, trevna::Json::error_handler_t::replace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check(trevna::wacc::parse_betas(trevna::wacc::latin1_to_utf8(bytes)));
  check(trevna::wacc::parse_betas(bytes));
  return 0;
}
