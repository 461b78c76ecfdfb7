#include "app/answers.h"

#include "engine/errors.h"

namespace trevna::app {

Json failure(std::string error) {
  return {{"ok", false}, {"error", std::move(error)}};
}

void refuse(const std::string& message) {
  throw InputError("ValueError", message);
}

const Json& member(const Json& object, std::string_view key) {
  static const Json null_value;
  if (!object.is_object()) return null_value;
  auto it = object.find(key);
  return it == object.end() ? null_value : *it;
}

std::string text_member(const Json& object, std::string_view key) {
  const Json& v = member(object, key);
  return v.is_string() ? v.get<std::string>() : std::string();
}

}  // namespace trevna::app
