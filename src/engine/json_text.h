// JSON text of a value, the one way for answers, command-line output and the
// market-data cache.
#pragma once

#include <string>

#include "engine/json.h"

namespace trevna {

// JSON text on one line that any value can be written as: non-finite numbers
// become null and invalid UTF-8 is replaced (U+FFFD) instead of failing.
inline std::string dump_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace trevna
