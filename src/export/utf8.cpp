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

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  std::string out;
  if (from.empty()) return std::string(s);
  out.reserve(s.size());
  std::size_t pos = 0;
  for (std::size_t hit; (hit = s.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
    out.append(s.substr(pos, hit - pos));
    out.append(to);
  }
  out.append(s.substr(pos));
  return out;
}

}  // namespace trevna::xport
