// The user's own scenarios: named changes to the current case, kept with the
// form values under OWN_SCENARIOS_KEY and compared next to the presets.
//
// A scenario is {name, changes: [{key, op, value}]} in the field's own units:
// op "pct" moves the value by `value` percent ("tariff −10 %": value −10),
// "set" replaces it ("hours = 1,450"), "add" adds `value` (for a percentage
// field in percentage points: "debt rate +1 pt" is value 1).
#pragma once

#include <string_view>

#include "base/json.h"

namespace trevna::app {

inline constexpr std::string_view OWN_SCENARIOS_KEY = "own_scenarios";

// The parameter set `params` (coerced, engine units) with the scenario's
// changes applied. Throws InputError naming the scenario for a change that
// cannot be applied.
Json apply_own_scenario(const Json& params, const Json& scenario);

// The scenario list of a request: `own` when it is an array, otherwise the
// list kept in the form values `raw`, otherwise empty. Throws InputError for a
// list that is not made of named scenarios.
Json own_scenario_list(const Json& raw, const Json& own);

}  // namespace trevna::app
