// The one JSON type of the project, an ordered map because every map that
// reaches the page or a file has a fixed key order, and the small helpers every
// module reads and writes it with.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace trevna::base {

using Json = nlohmann::ordered_json;

// The member `key` of `object`, or a null value when `object` is not an
// object or has no such member: the one way for answers and market-data checks.
inline const Json& member(const Json& object, std::string_view key) {
  static const Json null_value;
  if (!object.is_object()) return null_value;
  const auto it = object.find(key);
  return it == object.end() ? null_value : *it;
}

// JSON text on one line that any value can be written as: non-finite numbers
// become null and invalid UTF-8 is replaced (U+FFFD) instead of failing. The
// one way for answers, command-line output and the market-data cache.
inline std::string dump_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace trevna::base

// The project's vocabulary type, named in every module as trevna::Json.
namespace trevna {
using base::Json;
}  // namespace trevna
