// libFuzzer target: the country risk page parser, on the page as fetched
// (ISO-8859-1 bytes) and on raw bytes. Every stored row has finite spreads and
// the result always serialises.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "wacc/html_table.h"
#include "wacc/parsers.h"

namespace {

void check(const trevna::Json& countries) {
  for (const auto& [name, row] : countries.items()) {
    if (!std::isfinite(row.at("ds").get<double>()) || !std::isfinite(row.at("crp").get<double>()))
      std::abort();
    if (!row.at("rating").is_string()) std::abort();
  }
  (void)countries.dump(-1, ' ', false, trevna::Json::error_handler_t::replace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check(trevna::wacc::parse_ctryprem(trevna::wacc::latin1_to_utf8(bytes)));
  check(trevna::wacc::parse_ctryprem(bytes));
  return 0;
}
