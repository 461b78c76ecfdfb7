// The levelised cost of energy, laid open part by part.
#pragma once

#include <string>

#include "engine/json.h"
#include "engine/model.h"

namespace trevna::schema {

// Discounted to the first operating year (exponent 0).
struct LcoeParts {
  double pv_fixed = 0.0;   // operating outlays: opex + sales tax + surcharges, 10,000 CNY
  double pv_shield = 0.0;  // (dep + amort) x tax rate, 10,000 CNY
  double pv_salv = 0.0;    // residual value in the last operating year, 10,000 CNY
  double pv_gen = 0.0;     // energy, 10^8 kWh
  double numerator = 0.0;  // total investment + pv_fixed - pv_shield - pv_salv
  double lcoe = 0.0;       // CNY/kWh; NaN when no energy is sold
};

// Unlike the headline metric, the outlays leave out the local levy.
LcoeParts _lcoe_parts(const engine::ModelResult& m, double rate);

// The seven-row "def" table at the record's discount rate. Money rows are
// multiplied by `money_scale` and carry `money_unit`; the LCOE (a price per
// kWh) is multiplied by `price_scale` (a display currency's rate); energy is
// never scaled.
Json build_lcoe(const engine::ModelResult& m, double money_scale = 1.0,
                const std::string& money_unit = "万元", double price_scale = 1.0);

}  // namespace trevna::schema
