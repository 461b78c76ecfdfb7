// Small text helpers every module shares.
#pragma once

#include <string_view>

namespace trevna::base {

// `s` without leading and trailing white space (Unicode White_Space, the
// ideographic space included; see is_space).
std::string_view trim(std::string_view s);

// Whether `stem` can name a file inside a folder and nothing else: not empty,
// not "." or "..", and without a path separator, drive colon or NUL (language
// pack codes, profile ids).
bool is_file_stem(std::string_view stem);

}  // namespace trevna::base
