// Small text helpers shared by coercion and the table builders.
#pragma once

#include <string_view>

namespace trevna::schema {

// `s` without leading and trailing white space (ASCII and Unicode blanks,
// the ideographic space included).
std::string_view trim(std::string_view s);

// Whether `s` is well-formed UTF-8 (no overlong forms, surrogates or values
// past U+10FFFF).
bool valid_utf8(std::string_view s);

}  // namespace trevna::schema
