// Small text helpers shared by coercion and the table builders.
#pragma once

#include <string_view>

#include "base/utf8.h"

namespace trevna::schema {

using base::decode_at;
using base::Utf8Char;
using base::valid_utf8;

// `s` without leading and trailing white space (ASCII and Unicode blanks,
// the ideographic space included).
std::string_view trim(std::string_view s);

}  // namespace trevna::schema
