// Small pieces shared by the operations: the failure answer and tolerant
// reads of JSON object members.
#pragma once

#include <string>
#include <string_view>

#include "engine/json.h"

namespace trevna::app {

// {"ok": false, "error": error}: how every operation reports a failure.
Json failure(std::string error);

// Refuses a request's value: throws InputError of kind "ValueError".
[[noreturn]] void refuse(const std::string& message);

// The member `key` of `object`, or null when `object` is not an object or has no such member.
const Json& member(const Json& object, std::string_view key);

// The member `key` when it is text, otherwise "".
std::string text_member(const Json& object, std::string_view key);

}  // namespace trevna::app
