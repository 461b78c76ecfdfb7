// Small text helpers every module shares.
#pragma once

#include <string>
#include <string_view>

namespace trevna::base {

// `s` without leading and trailing white space (Unicode White_Space, the
// ideographic space included; see is_space).
std::string_view trim(std::string_view s);

// `c` in lower case when it is an ASCII capital letter, else `c` itself.
constexpr char ascii_lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// `s` with its ASCII capital letters in lower case.
std::string lower_ascii(std::string_view s);

// `s` with every occurrence of `from` replaced by `to`, read from the left and
// never inside a replacement; `s` itself when `from` is empty.
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);

// Whether `stem` can name a file inside a folder and nothing else: not empty,
// not "." or "..", and without a path separator, drive colon or NUL (language
// pack codes, profile ids).
bool is_file_stem(std::string_view stem);

}  // namespace trevna::base
