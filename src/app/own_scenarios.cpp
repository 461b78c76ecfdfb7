/*
 * Checks the user's scenario list and applies one scenario to a parameter set. Each change is
 * resolved to an engine field, computed in engine units and range-checked before it is stored.
 * Work is done on a copy, so a refused change leaves the caller's set as it was.
 */
#include "app/own_scenarios.h"

#include <cmath>
#include <limits>
#include <string>

#include "app/answers.h"
#include "base/errors.h"
#include "engine/params.h"
#include "schema/coerce.h"

namespace trevna::app {

namespace msg = schema::msg;
Json own_scenario_list(const Json& raw, const Json& own) {
  // An array in `own` wins even when it is empty, and then hides the list kept in the form.
  const Json& list = own.is_array() ? own : base::member(raw, OWN_SCENARIOS_KEY);
  if (list.is_null()) return Json::array();
  if (!list.is_array()) refuse(msg::kOwnNotList);
  for (const Json& s : list) {
    if (!s.is_object() || !base::member(s, "name").is_string() ||
        base::member(s, "name").get<std::string>().empty())
      refuse(msg::kOwnNoName);
    if (!base::member(s, "changes").is_array())
      refuse(msg::kOwnNoChanges, {{"name", base::member(s, "name")}});
  }
  return list;
}

Json apply_own_scenario(const Json& params, const Json& scenario) {
  const std::string name = text_member(scenario, "name");
  Json out = params;
  engine::Params defaults = engine::DEFAULTS;
  for (const Json& change : base::member(scenario, "changes")) {
    const std::string key = text_member(change, "key");
    const std::string op = text_member(change, "op");
    const engine::ParamField* field = engine::find_param(key);
    // Only numeric input fields can be changed; text choices and computed fields are refused.
    if (!field || field->role != engine::ParamRole::Input ||
        (field->type != engine::ParamType::Real && field->type != engine::ParamType::Integer))
      refuse(msg::kOwnFixedParam, {{"name", name}, {"key", key}});
    const Json& v = base::member(change, "value");
    if (!v.is_number() || !std::isfinite(v.get<double>()))
      refuse(msg::kOwnNotNumber, {{"name", name}, {"key", key}});
    const double value = v.get<double>();
    const double unit = schema::form_unit(key);
    // Read from `out`, not `params`, so changes to one key build on each other in list order: 100
    // with "pct" 10 twice gives 110, then 121.
    const Json current = out.contains(key) ? out[key] : engine::get_param(defaults, key);
    const double base = current.is_number() ? current.get<double>() : 0.0;
    double next = base;
    // "pct" scales the engine value and needs no unit. "set" and "add" divide by the form unit
    // first: with a unit of 100, adding 1 to 0.05 gives 0.06.
    if (op == "pct")
      next = base * (1.0 + value / 100.0);
    else if (op == "set")
      next = value / unit;
    else if (op == "add")
      next = base + value / unit;
    else
      refuse(msg::kOwnBadOp, {{"name", name}, {"op", op}});
    if (field->type == engine::ParamType::Integer) {
      // Checked before the cast: a value beyond an int would wrap into a
      // plausible one (4294967306 years into 10). The refusal shows the
      // value as the user gave it.
      const double rounded = std::round(next);
      // The negated comparison also catches NaN, for which a plain "greater than" test would be
      // false.
      if (!(std::fabs(rounded) <= static_cast<double>(std::numeric_limits<int>::max())))
        refuse(msg::kOwnOutOfRange, {{"name", name}, {"key", key}, {"value", base::dump_json(v)}});
      out[key] = static_cast<int>(rounded);
    } else {
      if (!std::isfinite(next))
        refuse(msg::kOwnOutOfRange, {{"name", name}, {"key", key}, {"value", base::dump_json(v)}});
      out[key] = next;
    }
  }
  return out;
}

}  // namespace trevna::app
