// UTF-8 walking and the character classes of the export translator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/text.h"
#include "base/utf8.h"

namespace trevna::xport {

using base::decode_at;
using base::is_space;
using base::Utf8Char;

// A wide Chinese character (U+3400..U+9FFF): line picking and the English clean-up.
constexpr bool is_wide_chinese(char32_t cp) {
  return cp >= 0x3400 && cp <= 0x9FFF;
}
// An ideograph (U+4E00..U+9FFF): piecewise translation and "has Chinese at all".
constexpr bool is_ideograph(char32_t cp) {
  return cp >= 0x4E00 && cp <= 0x9FFF;
}
bool has_wide_chinese(std::string_view s);
bool has_ideograph(std::string_view s);

using base::replace_all;

}  // namespace trevna::xport
