// The derivation step and the model's domain.
#include <cmath>
#include <string>

#include "base/errors.h"
#include "engine/limits.h"
#include "engine/model.h"
#include "engine/stages.h"
#include "engine/units.h"

namespace trevna::engine {
namespace {

// Interest during construction: the loan share of the fixed assets drawn
// evenly over the construction years, so on average half of it bears interest
// for the whole period. It is capitalised (depreciation base, total investment).
double interest_during_construction(const Params& p) {
  return p.fixed_asset_capex * p.debt_gearing * p.debt_rate * p.construct_period / 2.0;
}

// The storage's cells at `per_wh` 元/Wh, in 万元: MW ÷ 10 × 元/kW, the 元/kW
// being 元/Wh × h × ratio × W per kW.
double storage_cost(const Params& p, double per_wh) {
  return (p.cap_ac_mw / kMwYuanPerKwPerWan) * per_wh * p.storage_duration * p.storage_ratio * kWPerKw;
}

}  // namespace

void derive(Params& p, std::optional<double> sized_gearing) {
  p.debt_gearing = sized_gearing.value_or(p.debt_ratio);
  // Cost of capital (CAPM): the only place it is computed; the record's
  // beta_l, cost_equity and wacc_capm are these values.
  if (p.wacc_ccy == "USD") {
    p.risk_free_rate = p.risk_free_rate_usd;
  } else if (p.wacc_ccy == "LOCAL") {
    p.risk_free_rate = p.risk_free_rate_local != 0.0 ? p.risk_free_rate_local : p.risk_free_rate_usd;
  } else {
    p.risk_free_rate = p.risk_free_rate_cny;
  }
  if (p.rd_method == 1) p.wacc_rd = p.risk_free_rate + p.country_def_spread + p.credit_spread;
  // The gearing is the loan's share of the debt base: the debt ratio, or for
  // a sculpted loan the share it was sized to (compute_into iterates on it).
  const double g = p.debt_gearing;
  const double leverage = g < 1.0 ? g / (1.0 - g) : 0.0;
  p.beta_l = p.beta_u * (1.0 + (1.0 - p.tax_rate) * leverage);
  p.cost_equity = p.risk_free_rate + p.beta_l * p.erp + p.crp;
  p.discount_rate = (1.0 - g) * p.cost_equity + g * p.wacc_rd * (1.0 - p.tax_rate);

  // Storage: cycling hours, replacement cost and count, initial investment.
  p.storage_hours = p.storage_days * p.storage_duration;
  p.stor_replace_unit = storage_cost(p, p.replace_cost);
  p.stor_replace_count = (p.storage_hours == 0.0 || p.storage_usable_hours == 0.0)
                             ? 0.0
                             : p.oper_period / (p.storage_usable_hours / p.storage_hours);
  p.stor_initial_inv = storage_cost(p, p.storage_unit_price);

  // Investment (万元).
  p.epce_station = p.cap_dc_mw * p.epc_price_station * kWanPerMwYuanPerW;
  p.station_mgmt_fee = p.epce_station * p.owner_mgmt_rate_stn;
  p.station_invest = p.epce_station + p.station_mgmt_fee;
  p.storage_epc = p.stor_initial_inv;
  p.storage_mgmt_fee = p.storage_epc * p.owner_mgmt_rate_stor;
  p.storage_initial_invest = p.storage_epc + p.storage_mgmt_fee;
  p.owner_mgmt_fee = p.station_mgmt_fee + p.storage_mgmt_fee;
  p.predev = p.predev_price_per_w * p.cap_dc_mw * kWanPerMwYuanPerW;
  p.fixed_asset_capex = p.station_invest + p.storage_initial_invest + p.predev;
  p.capex_per_kw = p.cap_dc_mw == 0.0 ? 0.0 : p.fixed_asset_capex * kMwYuanPerKwPerWan / p.cap_dc_mw;
  p.working_capital = p.cap_dc_mw * p.wc_per_kw / kMwYuanPerKwPerWan;
  p.idc = interest_during_construction(p);
  p.epc_vat_incl = p.epce_station + p.storage_epc;
  p.input_vat_capex = p.tariff_incl_tax != 0 ? detail::vat_contained(p.epc_vat_incl, p.vat_rate) : 0.0;
  p.fixed_asset_ex_vat = p.fixed_asset_capex - p.input_vat_capex;
  p.dep_base = p.fixed_asset_ex_vat + p.idc;
  p.total_investment = p.fixed_asset_capex + p.idc + p.working_capital + p.other_asset_base;
  p.cf_initial_capex = p.fixed_asset_capex + p.other_asset_base;
  p.debt_base_amt = p.debt_base_mode == 1 ? p.total_investment : p.dep_base;
  p.insurance_base = p.dep_base;
  p.property_tax_base = p.dep_base;

  // Operation.
  p.op_hours_y1 = p.actual_gen_hours > 0.0 ? p.actual_gen_hours : DEFAULTS.actual_gen_hours;
  p.staff_count = std::trunc(p.staff_per_50mw * p.cap_dc_mw / 50.0 + 0.5);
  p.payroll = p.staff_count * p.avg_salary * (1.0 + p.benefits_ratio);
  p.land_rent = p.land_area * p.land_rent_usd * p.exchange_rate / kWan;
  if (p.land_compensation != 0.0)
    p.land_comp_annual = p.land_area * p.land_compensation * p.exchange_rate / kWan;
  if (p.land_tax_base != 0.0) p.land_tax = p.land_area * p.land_tax_base * p.land_tax_rate;
  p.other_y1 = p.other_cost_rate * p.cap_dc_mw / kMwYuanPerKwPerWan * (1.0 + p.cpi);
}

namespace {
constexpr double kMaxReplacements = 100000.0;

// The code and template of each rule are the message catalog's (schema/messages.h).
[[noreturn]] void out_of_domain(const char* code, std::string_view key, const std::string& rule,
                                const std::string& got) {
  throw InputError("ValueError", "参数「" + std::string(key) + "」" + rule + "，收到：" + got, code,
                   Json{{"key", key}, {"value", got}});
}
}  // namespace

void check_domain(const Params& p) {
  for (const auto& f : param_fields()) {
    if (const auto* real = std::get_if<double Params::*>(&f.member)) {
      if (!std::isfinite(p.**real))
        out_of_domain("domain.not_finite", f.name, "须为有限数值", std::to_string(p.**real));
    } else if (const auto* list = std::get_if<RealList Params::*>(&f.member)) {
      if (const auto& values = p.**list) {
        for (double v : *values)
          if (!std::isfinite(v))
            out_of_domain("domain.not_finite", f.name, "须为有限数值", std::to_string(v));
      }
    }
  }
  // The range rules keep every year count, tenor and amount where the model's
  // arrays and sums stay bounded and finite.
  const std::vector<Violation> violations = limit_violations(p);
  if (!violations.empty()) throw_violation(violations.front());
  if (p.repay_method == kRepaySculpted && !(p.sculpt_dscr > 0.0))
    out_of_domain("domain.not_positive", "sculpt_dscr", "须大于 0", std::to_string(p.sculpt_dscr));
  if (p.repay_method == kRepaySculpted && p.sculpt_dscr < kMinSculptDscr)
    throw_violation({"sculpt_dscr", p.sculpt_dscr, {.lo = kMinSculptDscr, .hi = kMaxMagnitude}, true});
}

void check_derived(const Params& p) {
  // Each cell replacement is scheduled one by one; a cell life that is a tiny
  // fraction of a year would schedule an unbounded number of them.
  if (p.stor_replace_count > kMaxReplacements)
    out_of_domain("domain.too_many_replacements", "storage_usable_hours",
                  "过小：运营期内电芯更换次数超过 100000 次", std::to_string(p.storage_usable_hours));
}

}  // namespace trevna::engine
