#include "app/answers.h"

#include "base/errors.h"

namespace trevna::app {

Json failure(std::string error) {
  return {{"ok", false}, {"error", std::move(error)}};
}

Json failure(std::string error, std::string_view code) {
  Json out = failure(std::move(error));
  out["code"] = code;
  return out;
}

void refuse(const std::string& message) {
  throw InputError("ValueError", message);
}

Json input_failure(const std::vector<schema::Problem>& problems) {
  std::vector<schema::Problem> errors;
  for (const auto& p : problems)
    if (p.error) errors.push_back(p);
  if (errors.empty()) return failure("");
  const schema::Problem& first = errors.front();
  Json out = failure("ValueError: " + schema::problem_message(first));
  out["code"] = first.code;
  out["key"] = first.key;
  out["args"] = first.args;
  out["problems"] = schema::problems_json(problems);
  return out;
}

Json input_failure(const InputError& e) {
  if (e.code().empty()) return failure(e.describe());
  schema::Problem p = schema::problem_of(e);
  Json out = failure(e.kind() + ": " + schema::problem_message(p));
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
