// The typed parameter set of the annual model and its name-addressed view.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.h"
#include "engine/param_list.h"

namespace trevna::engine {

using RealList = std::optional<std::vector<double>>;

// Every key of the list as a typed member, initialised to its default: a
// default-constructed Params is the default parameter set.
struct Params {
#define TREVNA_PARAM_TYPE_REAL double
#define TREVNA_PARAM_TYPE_INT int
#define TREVNA_PARAM_TYPE_TEXT std::string
#define TREVNA_PARAM_TYPE_REALS RealList
#define TREVNA_PARAM_MEMBER(name, type, def, unit, role) TREVNA_PARAM_TYPE_##type name = def;
  TREVNA_PARAMS(TREVNA_PARAM_MEMBER)
#undef TREVNA_PARAM_MEMBER
  // Keys the engine does not know, carried along unchanged (in arrival order).
  Json extra = Json::object();
};

// The default parameter set. Never modified.
inline const Params DEFAULTS{};

enum class ParamType { Real, Integer, Text, RealArray };
enum class ParamRole { Input, Engine, Derived, Run };

using ParamMember = std::variant<double Params::*, int Params::*, std::string Params::*, RealList Params::*>;

struct ParamField {
  std::string_view name;
  ParamType type;
  std::string_view unit;
  ParamRole role;
  ParamMember member;
};

// All keys in list order.
std::span<const ParamField> param_fields();
// The field of a key, or nullptr for a key the engine does not know.
const ParamField* find_param(std::string_view key);

// The value of a key as JSON: a known key from its member, an unknown one from
// `extra`; null when the key is absent.
Json get_param(const Params& p, std::string_view key);
// Sets a key. A known key takes a value of its type (integers for INT keys,
// numbers for REAL keys, text for TEXT keys, a list of numbers or null for
// lists); anything else throws InputError naming the key. Unknown keys go to
// `extra`.
void set_param(Params& p, std::string_view key, const Json& value);
// Overlays every pair of a JSON object; throws InputError for a non-object.
void apply_overrides(Params& p, const Json& overrides);
// The defaults with `overrides` laid over them.
Params params_with(const Json& overrides);
// Every known key in list order, then the extra keys.
Json params_to_json(const Params& p);

// A named preset: a partial parameter set as JSON text.
struct Scenario {
  std::string_view name;
  std::string_view overrides_json;
};
// The six presets in the order users see them.
std::span<const Scenario> scenarios();
// The overrides of a preset; nullopt for an unknown name.
std::optional<Json> scenario_overrides(std::string_view name);

}  // namespace trevna::engine
