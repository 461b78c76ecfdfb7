// Small text helpers shared by coercion and the table builders.
#pragma once

#include <cstddef>
#include <string_view>

namespace trevna::schema {

// One decoded character: its code point and its length in bytes. A byte that
// does not start a well-formed sequence decodes as U+FFFD of length 1.
struct Utf8Char {
  char32_t cp;
  std::size_t len;
};
// The character starting at byte i of `s`.
Utf8Char decode_at(std::string_view s, std::size_t i);

// `s` without leading and trailing white space (ASCII and Unicode blanks,
// the ideographic space included).
std::string_view trim(std::string_view s);

// Whether `s` is well-formed UTF-8 (no overlong forms, surrogates or values
// past U+10FFFF).
bool valid_utf8(std::string_view s);

}  // namespace trevna::schema
