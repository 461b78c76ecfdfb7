// The levelised cost of energy, laid open part by part.
#pragma once

#include <string>

#include "base/json.h"
#include "engine/model.h"

namespace trevna::schema {

// The "def" table at the record's discount rate: the parts, the LCOE without
// the local levy, then the levy and the LCOE with it, which is the headline
// metric. Money rows are multiplied by `money_scale` and carry `money_unit`;
// the two LCOE figures (a price per kWh) are multiplied by `price_scale` (a
// display currency's rate); energy is never scaled.
Json build_lcoe(const engine::ModelResult& m, double money_scale = 1.0,
                const std::string& money_unit = "万元", double price_scale = 1.0);

}  // namespace trevna::schema
