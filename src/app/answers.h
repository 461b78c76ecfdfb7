// Small pieces shared by the operations: the failure answer and tolerant
// reads of JSON object members.
#pragma once

#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/json.h"
#include "schema/limits.h"
#include "schema/messages.h"

namespace trevna::app {

// {"ok": false, "error": <the message's Chinese text>, "code", "args"}: how
// every operation reports a failure; the page may say it in its own language
// from the code and the arguments.
Json failure(const schema::Message& m, Json args = Json::object());
// The same after the members of `head` (an object starting {"ok": false, ...}).
Json failure(Json head, const schema::Message& m, Json args = Json::object());
// The failure of a thrown error: an InputError's code and arguments (an
// error without a code as "message" with its text), any other error as
// "internal.error" with its text as the reason. The text is "<kind>: <message>"
// with `with_kind`, otherwise the message alone.
Json failure(const std::exception& e, bool with_kind = true);

// A failure answer or a thrown error as the argument {code, args} of another
// message: its own when the catalog renders its text, otherwise its text as
// "message".
Json cause_of(const Json& failed);
Json cause_of(const InputError& e);

// Refuses a request's value: throws InputError of kind "ValueError" with the
// message's text, code and arguments.
[[noreturn]] void refuse(const schema::Message& m, Json args = Json::object());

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
