#include "schema/messages.h"

#include <iterator>

#include "base/template.h"
#include "schema/coerce.h"
#include "schema/dictionary.h"
#include "schema/units.h"

namespace trevna::schema {
namespace {

#define TREVNA_MESSAGE_ROW(name, code, zh, en) msg::name,
constexpr Message kCatalog[] = {TREVNA_MESSAGES(TREVNA_MESSAGE_ROW)};
#undef TREVNA_MESSAGE_ROW

// The arguments as the template reads them: lists joined, messages rendered,
// the label of "key" added.
Json slot_values(const Json& args, bool english) {
  if (!args.is_object()) return Json::object();
  Json out = Json::object();
  for (const auto& [name, value] : args.items()) {
    if (value.is_array()) {
      std::string joined;
      for (const Json& item : value) {
        if (!joined.empty()) joined += english ? ", " : "、";
        joined += item.is_string() ? item.get<std::string>() : item.dump();
      }
      out[name] = std::move(joined);
    } else if (const Message* nested = value.is_object() && base::member(value, "code").is_string()
                                           ? find_message(value["code"].get<std::string>())
                                           : nullptr) {
      out[name] = message_text(*nested, base::member(value, "args"), english);
    } else if (const std::optional<Unit> unit = value.is_object() ? unit_from_json(value) : std::nullopt) {
      out[name] = unit_text(*unit, english);
    } else if (value.is_null()) {
      out[name] = "";
    } else {
      out[name] = value;
    }
  }
  // In Chinese the unit follows the range directly.
  if (!english && out.contains("range") && out["range"].is_string()) {
    const Json& unit = base::member(out, "unit");
    if (unit.is_string() && !unit.get<std::string>().empty())
      out["range"] = out["range"].get<std::string>() + " " + unit.get<std::string>();
  }
  if (const Json& key = base::member(args, "key"); key.is_string() && !args.contains("label")) {
    const std::string label = param_label(key.get<std::string>());
    out["label"] = english ? std::string(en(label)) : label;
  }
  return out;
}

}  // namespace

std::span<const Message> message_catalog() {
  return kCatalog;
}

const Message* find_message(std::string_view code) {
  for (const auto& m : kCatalog)
    if (m.code == code) return &m;
  return nullptr;
}

std::string message_text(const Message& m, const Json& args, bool english) {
  return base::fill_template(english ? m.en : m.zh, slot_values(args, english));
}

Json message_ref(const Message& m, Json args) {
  return {{"code", m.code}, {"args", std::move(args)}};
}

InputError message_error(std::string kind, const Message& m, Json args) {
  std::string text = message_text(m, args);
  return InputError(std::move(kind), text, std::string(m.code), std::move(args));
}

}  // namespace trevna::schema
