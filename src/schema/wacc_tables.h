// The cost-of-capital build-up tables: how the model's discount rate is made
// (CAPM cost of equity, cost of debt, WACC), the same for three currencies
// side by side, and a WACC grid over cost of debt and country risk premium.
// They recompute the engine's quantities from the same inputs, so the selected
// currency's WACC equals the model's wacc_capm.
#pragma once

#include <string>
#include <string_view>

#include "base/json.h"
#include "engine/model.h"

namespace trevna::schema {

// One currency's build-up, rates as fractions.
struct WaccColumn {
  double rf = 0.0;            // 10-year risk-free rate of the currency
  double re = 0.0;            // cost of equity: Rf + betaL x ERP + CRP
  double rd = 0.0;            // cost of debt
  double rd_after_tax = 0.0;  // Rd x (1 - Tc)
  double wacc = 0.0;          // E/V x Re + D/V x Rd x (1 - Tc)
};

// What the three tables share, read from a model result record and the live
// market data record.
struct WaccCore {
  double ev = 0.0;  // E/V
  double dv = 0.0;  // D/V
  double tc = 0.0;  // income tax rate
  double bu = 0.0;  // unlevered beta
  double bl = 0.0;  // levered beta of the run
  double erp = 0.0, crp = 0.0, ds = 0.0, cs = 0.0;
  int method = 1;       // 1 synthetic rating, otherwise investor-specified Rd
  std::string country;  // country key
  std::string rating;   // the country's rating in the live record; empty when unknown
  std::string sector;
  std::string sel;      // "CNY", "USD" or "LOCAL"
  std::string local;    // the country's local currency code; empty when none
  std::string other;    // the comparison currency: USD, or CNY when USD is selected
  std::string cls;      // rating class label
  double adder = 0.0;   // rating class adder, percentage points
  double rd_inv = 0.0;  // the run's cost of debt (the investor's when method is 0)
  double rf_usd = 0.0, rf_cny = 0.0, rf_local = 0.0;
  const Json* live = nullptr;  // the live market data record passed in (not owned)

  // The risk-free rate of a currency code: "CNY", "USD", "LOCAL" or the local
  // code (the local rate, or the US rate when there is none), else the US rate.
  double rf_of(std::string_view code) const;
  WaccColumn col(std::string_view code) const;
};

WaccCore wacc_core(const engine::ModelResult& m, const Json& live);

// Display names of a currency choice ("LOCAL", "CNY", "USD" or a code).
std::string ccy_disp(std::string_view code, std::string_view local);
std::string ccy_disp_en(std::string_view code, std::string_view local);

// The data-source line that closes two footers, as its Chinese text and as a
// message of the catalog ({code, args}).
std::string live_note(const Json& live);
Json live_note_msg(const Json& live);

// The calculation steps ("def").
Json build_wacc(const engine::ModelResult& m, const Json& live);
// The three-currency comparison ("matrix", base 1).
Json build_wacc_compare(const engine::ModelResult& m, const Json& live);
// The WACC grid over Rd (rows) and CRP (columns) ("matrix"; the current basis
// is starred and its column is `base`).
Json build_wacc_sens(const engine::ModelResult& m, const Json& live);
// The three as one "combo" table, the table "WACC计算表".
Json build_wacc_pack(const engine::ModelResult& m, const Json& live);

}  // namespace trevna::schema
