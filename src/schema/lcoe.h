// The levelised cost of energy, laid open part by part.
#pragma once

#include <string>

#include "base/json.h"
#include "engine/model.h"
#include "schema/units.h"

namespace trevna::schema {

// The "def" table at the record's discount rate: the parts, the LCOE without
// the local levy, then the levy and the LCOE with it, which is the headline
// metric. Each row's cells are its label ({label, label_en}), its figure
// ({t, u}), its unit ({u}) and its note (a label or a message); money is
// shown as `money` says, energy never converted.
Json build_lcoe(const engine::ModelResult& m, const Money& money = {});

// What the LCOE divides the shown amounts over the shown energy (亿kWh) by to
// give a price per kWh: 1e8 over the amounts' scale ("1e4" for 万), as text.
std::string lcoe_divisor(long long scale);

}  // namespace trevna::schema
