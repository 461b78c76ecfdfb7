// libFuzzer target: the FRED yield CSV parser never crashes and gives a finite
// rate when it gives one.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "wacc/parsers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto yield = trevna::wacc::parse_fred(text)) {
    if (!std::isfinite(yield->rate)) std::abort();
  }
  return 0;
}
