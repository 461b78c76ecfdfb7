// What a shell needs from the bridge object: one call entry and a place to
// attach the shell's dialogs. A template adapter keeps the shells free of the
// bridge's header, so tests can drive them with a stand-in.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/dialogs.h"
#include "base/json.h"
#include "schema/messages.h"

namespace trevna::shell {

// One call's answer as JSON text (the bridge writes its large answers as text).
using BridgeCall = std::function<std::string(std::string_view op, const Json& args)>;

struct Bridge {
  BridgeCall call;
  std::function<void(std::shared_ptr<app::Dialogs>)> set_dialogs;
};

// Adapts any object with `std::string call_text(std::string_view, const Json&)` and
// `set_dialogs(std::shared_ptr<app::Dialogs>)`; the object must outlive the shell.
template <class Api>
Bridge bridge_of(Api& api) {
  return Bridge{[&api](std::string_view op, const Json& args) { return api.call_text(op, args); },
                [&api](std::shared_ptr<app::Dialogs> dialogs) { api.set_dialogs(std::move(dialogs)); }};
}

// The answer of one bridge call as the page receives it: the result as JSON
// text, or the failure's message with its code and arguments (schema/messages.h).
struct CallOutcome {
  enum class Status {
    ok,       // text is the result as JSON
    refused,  // bad input: arguments that are not a list, an InputError (unknown operation, bad arguments)
    failed,   // any other exception
  };
  Status status = Status::failed;
  std::string text;            // the result's JSON, or the error message
  std::string code;            // a failure's message code
  Json args = Json::object();  // and its arguments
  bool ok() const { return status == Status::ok; }
};

// Runs one call and turns every failure into a message: a thrown InputError
// gives "<kind>: <message>" with its code and arguments ("message" with its
// text for one without a code), any other exception its message as the
// reason of "internal.error". Arguments that are not a JSON array are refused
// without calling the bridge.
CallOutcome run_call(const BridgeCall& call, std::string_view op, const Json& args);

// A refusal or failure of the shell itself, with the message's Chinese text.
CallOutcome outcome_of(CallOutcome::Status status, const schema::Message& m, Json args = Json::object());

// The window page's messages are JSON text {"id", "op", "args"}. A chart
// picture travels as base64 text inside the arguments (16 MB of PNG at most),
// so a message is read only up to this size.
inline constexpr std::size_t kMaxBridgeMessageBytes = std::size_t{24} << 20;

// One message of the window page, read within the bounds of base::parse_json.
// A message that cannot be taken still names the id to answer when its text
// starts as the page writes it ('{"id":<number>'), so its caller gets the
// refusal instead of waiting for ever.
struct BridgeRequest {
  std::string id = "null";  // the id as JSON text; "null" when none can be read
  std::string op;
  Json args = Json::array();
  std::optional<CallOutcome> refusal;  // set when the message cannot be taken
};
BridgeRequest read_bridge_message(std::string_view text);

// {"error", "code", "args"} of a failed outcome: what the HTTP shell answers
// and the window hands to the page beside the text.
Json error_json(const CallOutcome& outcome);

}  // namespace trevna::shell
