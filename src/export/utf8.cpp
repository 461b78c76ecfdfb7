#include "export/utf8.h"

namespace trevna::xport {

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

}  // namespace trevna::xport
