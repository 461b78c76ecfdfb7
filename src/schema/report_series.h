// Derived report series: annual columns of the report tables that the model
// result record does not hold directly.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "engine/model.h"

namespace trevna::schema {

struct NamedSeries {
  std::string_view name;
  engine::Series values;
};
// Name -> series, in a fixed order; looked up before the record.
using ExtraSeries = std::vector<NamedSeries>;

// The series of that name, or nullptr.
const engine::Series* find_extra(const ExtraSeries& extra, std::string_view name);

// One-off items of the cash-flow and funding tables in year index i (project
// year i + 1). Outflows are negative, so the tables read as cash flows.
// Construction investment incl. capitalised interest, spread over the construction years.
double capex_invest(const engine::ModelResult& m, int i);
// Working capital, paid in the last construction year.
double wc_invest(const engine::ModelResult& m, int i);
// Residual value of the fixed assets, recovered in the final year.
double salvage_rec(const engine::ModelResult& m, int i);
// Working capital, recovered in the final year.
double wc_recover(const engine::ModelResult& m, int i);
// Equity paid in, shown positive.
double equity_in(const engine::ModelResult& m, int i);
// Interest during construction, spread over the construction years.
double idc_cap(const engine::ModelResult& m, int i);

// Per-year DSCR: cfads / debt_service where debt service exceeds 1e-9, else NaN.
engine::Series dscr_series(const engine::ModelResult& m);

// Every derived series of the report tables, from the record alone.
ExtraSeries build_extra(const engine::ModelResult& m);

}  // namespace trevna::schema
