// The one JSON type of the project: an ordered map, because every map that
// reaches the page or a file has a fixed key order.
#pragma once

#include <nlohmann/json.hpp>

namespace trevna {
using Json = nlohmann::ordered_json;
}  // namespace trevna
