// Small text helpers every module shares.
#pragma once

#include <string_view>

namespace trevna::base {

// `s` without leading and trailing white space (Unicode White_Space, the
// ideographic space included; see is_space).
std::string_view trim(std::string_view s);

}  // namespace trevna::base
