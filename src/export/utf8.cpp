/*
 * Classifies code points and tells whether a string holds a character of a given class, with both
 * class tests sharing one decoding scan, and replaces substrings.
 */
#include "export/utf8.h"

namespace trevna::xport {

bool is_space(char32_t cp) {
  return cp == ' ' || (cp >= 0x09 && cp <= 0x0D) || (cp >= 0x1C && cp <= 0x1F) || cp == 0x85 || cp == 0xA0 ||
         cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

namespace {
template <typename Pred>
bool any_char(std::string_view s, Pred pred) {
  for (std::size_t i = 0; i < s.size();) {
    // Every character of both classes takes three bytes; skip ASCII quickly.
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    Utf8Char ch = decode_at(s, i);
    if (pred(ch.cp)) return true;
    i += ch.len;
  }
  return false;
}
}  // namespace

bool has_wide_chinese(std::string_view s) {
  return any_char(s, is_wide_chinese);
}
bool has_ideograph(std::string_view s) {
  return any_char(s, is_ideograph);
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  // An empty pattern would match at every position without moving forward, so the input comes back
  // as it is.
  if (from.empty()) return std::string(s);
  out.reserve(s.size());
  std::size_t pos = 0;
  // Matches are taken left to right without overlap, and inserted text is not searched again:
  // "aaa" with "aa" replaced by "b" gives "ba".
  for (std::size_t hit; (hit = s.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
    out.append(s.substr(pos, hit - pos));
    out.append(to);
  }
  out.append(s.substr(pos));
  return out;
}

}  // namespace trevna::xport
