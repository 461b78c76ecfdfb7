#include "schema/presets.h"

#include "engine/params.h"
#include "schema/coerce.h"
#include "schema/fields.h"

namespace trevna::schema {

Json preset_settings(std::string_view name) {
  Json out = Json::array();
  const std::optional<Json> overrides = engine::scenario_overrides(name);
  if (!overrides) return out;
  for (const auto key : KNOWN_KEYS)
    if (const auto it = overrides->find(key); it != overrides->end())
      out.push_back({{"key", key}, {"value", display_value(key, *it)}});
  return out;
}

void write_preset_settings(JsonWriter& w) {
  w.begin_object();
  for (const auto& s : engine::scenarios()) {
    w.key(s.name);
    w.value(preset_settings(s.name));
  }
  w.end_object();
}

}  // namespace trevna::schema
