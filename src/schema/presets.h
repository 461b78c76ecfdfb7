#pragma once
// What each preset writes: the inputs it sets, as the form shows them. The
// presets are the client's basis and keep their values; their settings are
// shown next to their names so that "乐观" reads as what it does.
#include <string_view>

#include "base/json.h"
#include "schema/json_writer.h"

namespace trevna::schema {

// [{key, value}] of a preset, in form order: the inputs whose value it sets
// (form texts, as the form would show them); empty for an unknown name.
Json preset_settings(std::string_view name);

// name -> preset_settings(name) for every preset.
void write_preset_settings(JsonWriter& w);

}  // namespace trevna::schema
