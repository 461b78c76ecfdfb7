// Message templates with named slots: "{name}" stands for an argument.
#pragma once

#include <string>
#include <string_view>

#include "base/json.h"

namespace trevna::base {

// `text` with every "{name}" whose name is a member of `args` replaced by the
// member (a text as it is, any other value as its JSON text), in one pass from
// the left: a slot without an argument stays, and what an argument brings in
// is never read as a slot again.
std::string fill_template(std::string_view text, const Json& args);

}  // namespace trevna::base
