// The market-data step of every run: the country's risk premium and default
// spread, the sector's unlevered beta, the equity risk premium, the risk-free
// rates and the credit spread are written into the parameter set before the
// engine runs on it.
#pragma once

#include "base/json.h"
#include "engine/model.h"

namespace trevna::app {

// Injects the market inputs of `live` (a live market data record) into
// `params` in place. They depend only on the country, sector and DSCR
// selections of `params`.
void add_market_data(Json& params, const Json& live);
// The same, then runs the engine on the result.
engine::ModelResult run_with_market_data(Json& params, const Json& live);

}  // namespace trevna::app
