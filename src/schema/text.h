// Small text helpers shared by coercion and the table builders.
#pragma once

#include <string_view>

#include "engine/utf8.h"

namespace trevna::schema {

using engine::decode_at;
using engine::Utf8Char;
using engine::valid_utf8;

// `s` without leading and trailing white space (ASCII and Unicode blanks,
// the ideographic space included).
std::string_view trim(std::string_view s);

}  // namespace trevna::schema
