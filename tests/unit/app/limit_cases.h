// Boundary cases of the range rules, as form texts: each limit just inside and
// just outside, with the other form texts the case needs.
#pragma once

namespace trevna::app::testing {

struct LimitCase {
  const char* key;
  const char* inside;
  const char* outside;
  const char* context = "{}";
};

// clang-format off
inline constexpr LimitCase kLimitCases[] = {
    {"actual_gen_hours", "8760", "8760.5"},
    {"market_trade_hours", "8760", "8761"},
    {"overgen_hours", "3760", "3761", R"({"market_trade_hours":"5000"})"},
    {"debt_ratio", "100", "100.01"},
    {"debt_ratio", "0", "-0.01"},
    {"tax_rate", "99.99", "100"},
    {"vat_rate", "99.99", "100"},
    {"line_loss", "99.99", "100"},
    {"annual_degradation", "99.99", "100"},
    {"storage_ratio", "0", "-0.01"},
    {"dsra_months", "0", "-1"},
    {"cap_ac_mw", "0.001", "0"},
    {"cap_ac_mw", "0.001", "0.0009"},
    {"cap_dc_mw", "0.001", "0"},
    {"cap_dc_mw", "0.001", "5e-324"},
    {"cap_dc_mw", "100000", "100001"},
    {"exchange_rate", "0.01", "0"},
    {"benchmark_tariff", "0", "-0.01"},
    {"construct_period", "1", "0"},
    {"construct_period", "20", "21"},
    {"oper_period", "100", "101"},
    {"debt_tenor", "1", "0"},
    {"debt_tenor", "25", "26"},
    {"debt_tenor", "15", "16", R"({"oper_period":"15"})"},
    {"cpi", "-50", "-50.1"},
    {"start_year", "2200", "2201"},
    {"dep_life", "100", "101"},
    {"storage_days", "730", "731"},
    // Sculpted repayment divides each year's cash flow by its target DSCR.
    {"sculpt_dscr", "0.1", "0.09", R"({"repay_method":"按目标DSCR雕塑"})"},
};
// clang-format on

}  // namespace trevna::app::testing
