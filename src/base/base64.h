// Base64 (RFC 4648, the standard alphabet with "=" padding): how the page
// hands binary data such as chart pictures to the back end as one JSON text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace trevna::base {

// The bytes of `text`, or nullopt when it is not canonical base64: a length
// that is not a multiple of four, a character outside the alphabet (white
// space included), padding anywhere but at the end, or padding bits that are
// not zero.
inline std::optional<std::string> decode_base64(std::string_view text) {
  static constexpr std::array<std::int8_t, 256> kValue = [] {
    std::array<std::int8_t, 256> value{};
    value.fill(-1);
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < alphabet.size(); ++i)
      value[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return value;
  }();
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  std::string bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t at = 0; at < text.size(); at += 4) {
    const bool last = at + 4 == text.size();
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const bool padded = last && i >= 4 - padding;
      const std::int8_t v = padded ? 0 : kValue[static_cast<unsigned char>(text[at + i])];
      if (v < 0) return std::nullopt;
      group = group << 6 | static_cast<std::uint32_t>(v);
    }
    const std::size_t kept = last ? 3 - padding : 3;
    // The bits below the last kept byte must be zero, so each byte string has one text.
    if (last && padding > 0 && (group & ((1u << (8 * padding)) - 1)) != 0) return std::nullopt;
    for (std::size_t i = 0; i < kept; ++i) bytes.push_back(static_cast<char>(group >> (16 - 8 * i) & 0xff));
  }
  return bytes;
}

}  // namespace trevna::base
