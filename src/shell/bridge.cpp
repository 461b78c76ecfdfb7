/*
 * Carries one call from a shell to the bridge and turns whatever happens into a value the page can
 * be sent. read_bridge_message takes a window message apart into id, operation and arguments, or
 * fills in a refusal instead; run_call then executes an operation and converts thrown exceptions
 * to a CallOutcome; error_json gives a failed outcome its wire form. Bad input ends as `refused`
 * and other exceptions as `failed`, a split the HTTP server turns into status 400 or 500.
 */
#include "shell/bridge.h"

#include <exception>

#include "base/errors.h"
#include "base/json_parse.h"

namespace trevna::shell {

namespace msg = schema::msg;

CallOutcome outcome_of(CallOutcome::Status status, const schema::Message& m, Json args) {
  // The text is made first because message_text reads `args`, which the return statement moves
  // away.
  std::string text = schema::message_text(m, args);
  return {status, std::move(text), std::string(m.code), std::move(args)};
}

CallOutcome run_call(const BridgeCall& call, std::string_view op, const Json& args) {
  if (!args.is_array()) return outcome_of(CallOutcome::Status::refused, msg::kRequestArgsNotList);
  try {
    return {CallOutcome::Status::ok, call(op, args), {}, Json::object()};
  } catch (const InputError& e) {
    // Without a code of its own the error travels as the generic message, with its text as that
    // message's argument, so the page still gets a code to look up.
    if (e.code().empty())
      return {CallOutcome::Status::refused,
              e.describe(),
              std::string(msg::kMessage.code),
              {{"message", e.what()}}};
    return {CallOutcome::Status::refused, e.describe(), e.code(),
            e.args().is_object() ? e.args() : Json::object()};
  } catch (const std::exception& e) {
    return {
        CallOutcome::Status::failed, e.what(), std::string(msg::kInternalError.code), {{"reason", e.what()}}};
  } catch (...) {
    return outcome_of(CallOutcome::Status::failed, msg::kInternalUnknown);
  }
}

namespace {

// The id at the start of a message the page wrote but the parse refused:
// '{"id":' and an integer of at most 15 digits, then ',' or '}'.
std::string leading_id(std::string_view text) {
  // For '{"id":12,"op":"x"}' the scan starts at offset 6, stops at the comma and returns "12". The
  // loop may take a 16th digit, which shows that the number is too long; 15 digits stay below 2^53
  // and so are exact as a JavaScript number.
  constexpr std::string_view kStart = R"({"id":)";
  if (!text.starts_with(kStart)) return "null";
  std::size_t end = kStart.size();
  if (end < text.size() && text[end] == '-') ++end;
  const std::size_t digits = end;
  while (end < text.size() && end - digits < 16 && text[end] >= '0' && text[end] <= '9') ++end;
  if (end == digits || end - digits > 15 || end == text.size() || (text[end] != ',' && text[end] != '}'))
    return "null";
  return std::string(text.substr(kStart.size(), end - kStart.size()));
}

}  // namespace

BridgeRequest read_bridge_message(std::string_view text) {
  BridgeRequest request;
  // Returns a copy of the request as filled so far, so a refusal after the id was read still
  // carries that id.
  const auto refuse = [&request](const schema::Message& m, Json args = Json::object()) {
    request.refusal = outcome_of(CallOutcome::Status::refused, m, std::move(args));
    return request;
  };
  if (text.size() > kMaxBridgeMessageBytes) {
    request.id = leading_id(text);
    return refuse(msg::kRequestTooLarge, {{"kb", kMaxBridgeMessageBytes >> 10}});
  }
  Json message;
  try {
    message = base::parse_json(text);
  } catch (const base::JsonLimitError& e) {
    request.id = leading_id(text);
    return refuse(msg::kRequestJsonLimit, {{"reason", e.what()}});
  } catch (const InputError&) {
    request.id = leading_id(text);
    return refuse(msg::kRequestBadJson);
  }
  if (!message.is_object()) return refuse(msg::kRequestBadJson);
  // Read before the operation and arguments are checked, so that refusing those can be answered to
  // the right caller. An id that is not a number leaves "null".
  if (const auto id = message.find("id"); id != message.end() && id->is_number()) request.id = id->dump();
  const auto op = message.find("op");
  if (op == message.end() || !op->is_string()) return refuse(msg::kRequestNoOperation);
  request.op = op->get<std::string>();
  if (const auto args = message.find("args"); args != message.end()) {
    if (!args->is_array()) return refuse(msg::kRequestArgsNotList);
    request.args = std::move(*args);
  }
  return request;
}

Json error_json(const CallOutcome& outcome) {
  return {{"error", outcome.text}, {"code", outcome.code}, {"args", outcome.args}};
}

}  // namespace trevna::shell
