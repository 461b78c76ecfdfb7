// UTF-8 decoding, the well-formedness check and Unicode white space, the one
// copy of the encoding's rules: the market-data pages, coercion, the JSON
// writer and the export all read text through these.
#pragma once

#include <cstddef>
#include <string_view>

namespace trevna::base {

// One decoded character: its code point and its length in bytes. A byte that
// does not start a well-formed sequence decodes as U+FFFD of length 1.
struct Utf8Char {
  char32_t cp;
  std::size_t len;
};

// The character starting at byte i of `s`.
inline Utf8Char decode_at(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return {c, 1};
  std::size_t len;
  char32_t cp;
  if ((c & 0xE0) == 0xC0) {
    len = 2, cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, cp = c & 0x07;
  } else {
    return {0xFFFD, 1};
  }
  if (i + len > s.size()) return {0xFFFD, 1};
  for (std::size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  return {cp, len};
}

// Whether `s` is well-formed UTF-8 (no overlong forms, surrogates or values
// past U+10FFFF).
inline bool valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const Utf8Char c = decode_at(s, i);
    if (c.len == 1) {
      if (static_cast<unsigned char>(s[i]) >= 0x80) return false;  // not the start of a sequence
      ++i;
      continue;
    }
    // decode_at takes any lead byte's payload; well-formed UTF-8 also has the
    // shortest form, no surrogates and nothing past U+10FFFF.
    constexpr char32_t min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c.cp < min_for_len[c.len] || c.cp > 0x10FFFF || (c.cp >= 0xD800 && c.cp <= 0xDFFF)) return false;
    i += c.len;
  }
  return true;
}

// Unicode White_Space: ASCII blanks, NEL, NBSP, the U+2000 block, line and
// paragraph separators, the ideographic space; pasted text trims cleanly.
constexpr bool is_space(char32_t cp) {
  return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x1F) || cp == 0x85 || cp == 0xA0 ||
         cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

}  // namespace trevna::base
