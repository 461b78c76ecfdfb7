#include "shell/bridge.h"

#include <exception>

#include "base/errors.h"

namespace trevna::shell {

namespace msg = schema::msg;

CallOutcome outcome_of(CallOutcome::Status status, const schema::Message& m, Json args) {
  std::string text = schema::message_text(m, args);
  return {status, std::move(text), std::string(m.code), std::move(args)};
}

CallOutcome run_call(const BridgeCall& call, std::string_view op, const Json& args) {
  if (!args.is_array()) return outcome_of(CallOutcome::Status::refused, msg::kRequestArgsNotList);
  try {
    return {CallOutcome::Status::ok, call(op, args), {}, Json::object()};
  } catch (const InputError& e) {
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

Json error_json(const CallOutcome& outcome) {
  return {{"error", outcome.text}, {"code", outcome.code}, {"args", outcome.args}};
}

}  // namespace trevna::shell
