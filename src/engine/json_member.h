// A member of a JSON object looked up without throwing, the one way for
// answers and market-data checks.
#pragma once

#include <string_view>

#include "engine/json.h"

namespace trevna {

// The member `key` of `object`, or a null value when `object` is not an
// object or has no such member.
inline const Json& member(const Json& object, std::string_view key) {
  static const Json null_value;
  if (!object.is_object()) return null_value;
  const auto it = object.find(key);
  return it == object.end() ? null_value : *it;
}

}  // namespace trevna
