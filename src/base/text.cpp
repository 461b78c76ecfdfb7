#include "base/text.h"

#include "base/utf8.h"

namespace trevna::base {
namespace {

// Length of the white-space character at the start of `s`, or 0.
std::size_t space_at_front(std::string_view s) {
  if (s.empty()) return 0;
  const Utf8Char c = decode_at(s, 0);
  return is_space(c.cp) ? c.len : 0;
}

// Length of the white-space character at the end of `s`, or 0: the last
// character starts at most three continuation bytes before the end.
std::size_t space_at_back(std::string_view s) {
  for (std::size_t len : {1u, 2u, 3u}) {
    if (s.size() < len) break;
    if (space_at_front(s.substr(s.size() - len)) == len) return len;
  }
  return 0;
}

}  // namespace

std::string_view trim(std::string_view s) {
  while (std::size_t n = space_at_front(s)) s.remove_prefix(n);
  while (std::size_t n = space_at_back(s)) s.remove_suffix(n);
  return s;
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  if (from.empty()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  for (std::size_t hit; (hit = s.find(from, pos)) != std::string_view::npos; pos = hit + from.size()) {
    out.append(s.substr(pos, hit - pos));
    out.append(to);
  }
  out.append(s.substr(pos));
  return out;
}

bool is_file_stem(std::string_view stem) {
  if (stem.empty() || stem == "." || stem == "..") return false;
  return stem.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

}  // namespace trevna::base
