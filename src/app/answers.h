// Small pieces shared by the operations: the failure answer and tolerant
// reads of JSON object members.
#pragma once

#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/json.h"
#include "schema/limits.h"

namespace trevna::app {

// {"ok": false, "error": error}: how every operation reports a failure.
Json failure(std::string error);
// The same with the failure's kind, {"code": code}, for callers that act on
// the kind of failure rather than on its text (e.g. "needs_save_as").
Json failure(std::string error, std::string_view code);

// Refuses a request's value: throws InputError of kind "ValueError".
[[noreturn]] void refuse(const std::string& message);

// A refused request: {"ok": false, "error": "ValueError: <first message>",
// "code", "args", "problems": [every problem]}; the error text stays for callers
// that show it as it comes, the rest lets the page mark each field.
Json input_failure(const std::vector<schema::Problem>& problems);
// The same for one input error, rendered with the field's words.
Json input_failure(const InputError& e);

// The member `key` when it is text, otherwise "".
std::string text_member(const Json& object, std::string_view key);
// The member `key` when it is a number, otherwise `fallback`.
double number_member(const Json& object, std::string_view key, double fallback = 0.0);

}  // namespace trevna::app
