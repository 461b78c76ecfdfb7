/*
 * Expands the shared parameter list into a table tying each key to a member of Params, and reads
 * and writes parameters by name as JSON through it. A key that find_param does not know lives in
 * `extra` instead of a member. Writes run from params_with or apply_overrides into set_param,
 * which converts the JSON value to the member's type and throws InputError on a bad one. Named
 * presets are kept as JSON text for the same overlay.
 */
#include "engine/params.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

#include "base/errors.h"
#include "base/static_index.h"

namespace trevna::engine {
namespace {

// A list entry's type word is pasted onto TREVNA_PARAM_ENUM_ and its role word onto
// TREVNA_PARAM_ROLE_, so a new word in the list needs a matching define here.
#define TREVNA_PARAM_ENUM_REAL ParamType::Real
#define TREVNA_PARAM_ENUM_INT ParamType::Integer
#define TREVNA_PARAM_ENUM_TEXT ParamType::Text
#define TREVNA_PARAM_ENUM_REALS ParamType::RealArray
#define TREVNA_PARAM_ROLE_INPUT ParamRole::Input
#define TREVNA_PARAM_ROLE_ENGINE ParamRole::Engine
#define TREVNA_PARAM_ROLE_DERIVED ParamRole::Derived
#define TREVNA_PARAM_ROLE_RUN ParamRole::Run
// The key is the member's own name as text, so renaming a member also changes its JSON key. `def`
// goes unused because Params sets the defaults itself.
#define TREVNA_PARAM_ROW(name, type, def, unit, role) \
  ParamField{#name, TREVNA_PARAM_ENUM_##type, unit, TREVNA_PARAM_ROLE_##role, ParamMember{&Params::name}},

const ParamField kParamFields[] = {TREVNA_PARAMS(TREVNA_PARAM_ROW)};
#undef TREVNA_PARAM_ROW

// Keys whose empty value counts as 0.
bool empty_counts_as_zero(std::string_view key) {
  // Empty means JSON null here; real_of still refuses an empty string.
  return key == "actual_gen_hours" || key == "market_trade_hours" || key == "overgen_hours" ||
         key == "local_levy_amount";
}

// What a key wants: the message code of the refusal and the Chinese word.
struct Wanted {
  const char* code;
  const char* zh;
};
constexpr Wanted kFinite{"param.not_finite", "有限数值"};
constexpr Wanted kNumber{"param.not_number", "数值"};
constexpr Wanted kInteger{"param.not_integer", "整数"};
constexpr Wanted kText{"param.not_text", "文本"};
constexpr Wanted kNumberList{"param.not_number_list", "数值列表"};

[[noreturn]] void wrong_type(std::string_view key, const Json& value, const Wanted& wanted) {
  throw InputError("TypeError",
                   "参数「" + std::string(key) + "」应为" + wanted.zh + "，收到：" + value.dump(),
                   wanted.code, Json{{"key", key}, {"value", value.dump()}});
}

double real_of(std::string_view key, const Json& v) {
  if (v.is_number()) {
    double d = v.get<double>();
    // A Json built in code can hold NaN or infinity, which would spread through the model's sums.
    if (!std::isfinite(d)) wrong_type(key, v, kFinite);
    return d;
  }
  if (v.is_boolean()) return v.get<bool>() ? 1.0 : 0.0;
  if (v.is_null() && empty_counts_as_zero(key)) return 0.0;
  wrong_type(key, v, kNumber);
}

int int_of(std::string_view key, const Json& v) {
  // An unsigned value beyond long long would read as a negative one.
  if (v.is_number_unsigned() &&
      v.get<unsigned long long>() > static_cast<unsigned long long>(std::numeric_limits<int>::max()))
    wrong_type(key, v, kInteger);
  if (v.is_number_integer()) {
    auto i = v.get<long long>();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
      wrong_type(key, v, kInteger);
    return static_cast<int>(i);
  }
  if (v.is_number_float()) {
    double d = v.get<double>();
    // Whole floats pass, so 3.0 becomes 3 while 3.5 is refused. The range test must precede the
    // cast, since casting a double that int cannot hold is undefined.
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= 2147483647.0) return static_cast<int>(d);
    wrong_type(key, v, kInteger);
  }
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  wrong_type(key, v, kInteger);
}

}  // namespace

std::span<const ParamField> param_fields() {
  return kParamFields;
}

const ParamField* find_param(std::string_view key) {
  static const base::StaticIndex<ParamField> index(kParamFields, &ParamField::name);
  return index.find(key);
}

Json get_param(const Params& p, std::string_view key) {
  const ParamField* f = find_param(key);
  if (!f) {
    auto it = p.extra.find(key);
    return it == p.extra.end() ? Json() : *it;
  }
  // visit passes the member pointer with its real type, so the branch is picked at compile time
  // for each type. An unset list reads as null, the same as an absent key.
  return std::visit(
      [&](auto member) -> Json {
        const auto& v = p.*member;
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, RealList>) {
          return v ? Json(*v) : Json();
        } else {
          return Json(v);
        }
      },
      f->member);
}

void set_param(Params& p, std::string_view key, const Json& value) {
  const ParamField* f = find_param(key);
  if (!f) {
    p.extra[std::string(key)] = value;
    return;
  }
  std::visit(
      [&](auto member) {
        auto& slot = p.*member;
        using T = std::decay_t<decltype(slot)>;
        if constexpr (std::is_same_v<T, double>) {
          slot = real_of(key, value);
        } else if constexpr (std::is_same_v<T, int>) {
          slot = int_of(key, value);
        } else if constexpr (std::is_same_v<T, std::string>) {
          if (value.is_string()) {
            slot = value.get<std::string>();
          } else if (value.is_null()) {
            slot.clear();
          } else {
            wrong_type(key, value, kText);
          }
        } else {
          // RealList is the one type left for this branch. Null unsets the list, which is not the
          // same as storing an empty array.
          if (value.is_null()) {
            slot.reset();
          } else if (value.is_array()) {
            // Filled aside and moved in at the end, so a refused element leaves the old list in
            // place.
            std::vector<double> list;
            list.reserve(value.size());
            for (const auto& x : value) list.push_back(real_of(key, x));
            slot = std::move(list);
          } else {
            wrong_type(key, value, kNumberList);
          }
        }
      },
      f->member);
}

Params params_with(const Json& overrides) {
  Params p = DEFAULTS;
  apply_overrides(p, overrides);
  return p;
}

// Pairs are applied one by one, so a throw midway leaves the earlier ones in `p`. With params_with
// that half-changed set is lost along with the exception.
void apply_overrides(Params& p, const Json& overrides) {
  if (overrides.is_null()) return;
  if (!overrides.is_object())
    throw InputError("TypeError", "参数集应为 JSON 对象", "param.set_not_object", Json::object());
  for (const auto& [key, value] : overrides.items()) set_param(p, key, value);
}

Json params_to_json(const Params& p) {
  Json out = Json::object();
  for (const auto& f : kParamFields) out[std::string(f.name)] = get_param(p, f.name);
  // set_param sends known keys to members, so a key it put in `extra` cannot overwrite one written
  // above.
  for (const auto& [key, value] : p.extra.items()) out[key] = value;
  return out;
}

namespace {
constexpr std::array<Scenario, 6> kScenarios{{
    {"基准", R"({})"},
    {"委托方口径（对齐 I-202610-007）",
     R"({"replace_cost": 0.0, "storage_rev_on": 0, "withholding_rate": 0.0})"},
    {"保守",
     R"({"benchmark_tariff": 0.3, "actual_gen_hours": 1470.0, "epc_price_station": 3.4642, "beta_u": 0.53})"},
    {"乐观", R"({"benchmark_tariff": 0.4, "actual_gen_hours": 1620.0, "epc_price_station": 3.1353})"},
    {"电价含税", R"({"tariff_incl_tax": 1})"},
    {"海上风电",
     R"({"gen_type": "wind", "plant_type": 2, "construct_period": 2, "actual_gen_hours": 3340.0})"},
}};
}  // namespace

std::span<const Scenario> scenarios() {
  return kScenarios;
}

// The name must match exactly. An unknown name gives nullopt, which callers can tell from the
// empty object of a preset that changes nothing.
std::optional<Json> scenario_overrides(std::string_view name) {
  for (const auto& s : kScenarios)
    if (s.name == name) return Json::parse(s.overrides_json);
  return std::nullopt;
}

}  // namespace trevna::engine
