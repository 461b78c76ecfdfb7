/*
 * Builds the JSON answers that report failures, and reads object members without failing on a
 * wrong type. Thrown errors, catalog messages and lists of form problems each end as an object
 * with ok false, a text, a code and its arguments. The cause_of overloads go the other way,
 * turning such an answer or error into a code-and-arguments reference that another message can
 * carry. No state is held between calls.
 */
#include "app/answers.h"

#include "base/errors.h"

namespace trevna::app {

namespace {

Json failure_answer(std::string error, std::string_view code, Json args) {
  return {{"ok", false}, {"error", std::move(error)}, {"code", code}, {"args", std::move(args)}};
}

}  // namespace

Json failure(const schema::Message& m, Json args) {
  // The text must be rendered before `args` is moved into the answer; afterwards there would be
  // nothing left to fill it from.
  std::string text = schema::message_text(m, args);
  return failure_answer(std::move(text), m.code, std::move(args));
}

Json failure(Json head, const schema::Message& m, Json args) {
  head["error"] = schema::message_text(m, args);
  head["code"] = m.code;
  head["args"] = std::move(args);
  return head;
}

Json failure(const std::exception& e, bool with_kind) {
  const auto* input = dynamic_cast<const InputError*>(&e);
  // An error that is not an InputError has no code or arguments, so its text serves both as the
  // error and as the reason.
  if (!input) return failure_answer(e.what(), schema::msg::kInternalError.code, {{"reason", e.what()}});
  std::string text = with_kind ? input->describe() : std::string(input->what());
  // The argument keeps the bare message even when `text` starts with the kind.
  if (input->code().empty())
    return failure_answer(std::move(text), schema::msg::kMessage.code, {{"message", input->what()}});
  return failure_answer(std::move(text), input->code(),
                        input->args().is_object() ? input->args() : Json::object());
}

namespace {

Json cause_of(const std::string& text, std::string_view code, const Json& args) {
  // The code is trusted only if rendering it gives exactly the same text. An answer reading
  // "ValueError: x" differs from a catalog text "x", so it is passed on whole as a plain message.
  if (const schema::Message* m = schema::find_message(code); m && schema::message_text(*m, args) == text)
    return schema::message_ref(*m, args);
  return schema::message_ref(schema::msg::kMessage, {{"message", text}});
}

}  // namespace

Json cause_of(const Json& failed) {
  return cause_of(text_member(failed, "error"), text_member(failed, "code"), base::member(failed, "args"));
}

Json cause_of(const InputError& e) {
  return cause_of(e.what(), e.code(), e.args());
}

void refuse(const schema::Message& m, Json args) {
  throw schema::message_error("ValueError", m, std::move(args));
}

Json input_failure(const std::vector<schema::Problem>& problems) {
  std::vector<schema::Problem> errors;
  // Entries without the error mark are left out when choosing the headline, yet line up with the
  // errors in the `problems` list below.
  for (const auto& p : problems)
    if (p.error) errors.push_back(p);
  if (errors.empty()) return failure(schema::msg::kMessage, {{"message", ""}});
  const schema::Problem& first = errors.front();
  Json out = {{"ok", false}, {"error", "ValueError: " + schema::problem_message(first)}};
  out["code"] = first.code;
  out["key"] = first.key;
  out["args"] = first.args;
  out["problems"] = schema::problems_json(problems);
  return out;
}

Json input_failure(const InputError& e) {
  // Codes that are not form problems carry no field to mark, so they take the general failure
  // shape.
  if (!schema::is_form_problem(e.code())) return failure(e);
  schema::Problem p = schema::problem_of(e);
  Json out = {{"ok", false}, {"error", e.kind() + ": " + schema::problem_message(p)}};
  out["code"] = p.code;
  out["key"] = p.key;
  out["args"] = p.args;
  out["problems"] = schema::problems_json({p});
  return out;
}

std::string text_member(const Json& object, std::string_view key) {
  const Json& v = base::member(object, key);
  return v.is_string() ? v.get<std::string>() : std::string();
}

double number_member(const Json& object, std::string_view key, double fallback) {
  const Json& v = base::member(object, key);
  return v.is_number() ? v.get<double>() : fallback;
}

}  // namespace trevna::app
