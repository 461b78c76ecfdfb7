/*
 * Builds parameter sets from the defaults plus a few JSON overrides and checks what derive()
 * computes from them: rates, investment, staffing, land costs and hours. Most cases stop after
 * derivation, so a failure points at a formula rather than at a later stage. The cases on
 * protected keys and domain refusals go through the full compute(), because they concern what
 * reaches the results or stops a run.
 */
#include <gtest/gtest.h>

#include "base/errors.h"
#include "engine/model.h"

namespace trevna::engine {
namespace {

// Overrides go in before derive(), since the derived values are computed from them; in the reverse
// order they would reflect the defaults.
Params derived(const char* overrides = "{}") {
  Params p;
  apply_overrides(p, Json::parse(overrides));
  derive(p);
  return p;
}

TEST(Derive, DefaultSetWithoutLiveData) {
  const Params p = derived();
  EXPECT_EQ(p.risk_free_rate, p.risk_free_rate_cny);
  EXPECT_DOUBLE_EQ(p.wacc_rd, 0.01679 + 0.0552 + 0.0275);
  // Relevering with 70% debt, 30% equity and a 0.9 after-tax factor gives 0.55 * (1 + 2.1) =
  // 1.705. The same 0.9 reduces the cost of debt in the discount rate below.
  EXPECT_DOUBLE_EQ(p.beta_l, 0.55 * (1 + 0.9 * 0.7 / 0.3));
  EXPECT_DOUBLE_EQ(p.cost_equity, p.risk_free_rate + p.beta_l * 0.0423 + 0.0841);
  EXPECT_DOUBLE_EQ(p.discount_rate, 0.3 * p.cost_equity + 0.7 * p.wacc_rd * 0.9);
  EXPECT_EQ(p.storage_hours, 1400.0);
  EXPECT_EQ(p.stor_replace_unit, p.stor_initial_inv);
  // One set of cells lasts 6000 / 1400 = 4.29 years, so 25 years need 5.83 replacements. The count
  // stays fractional here, as the two bounds below confirm.
  EXPECT_DOUBLE_EQ(p.stor_replace_count, 25.0 / (6000.0 / 1400.0));
  EXPECT_GT(p.stor_replace_count, 5.0);
  EXPECT_LT(p.stor_replace_count, 6.0);
  EXPECT_DOUBLE_EQ(p.station_mgmt_fee, 0.018 * p.epce_station);
  EXPECT_DOUBLE_EQ(p.epce_station, 125 * 2.8976 * 100);
  EXPECT_DOUBLE_EQ(p.predev, 2500.0);
  EXPECT_DOUBLE_EQ(p.working_capital, 250.0);
  // Half a construction year's interest at 7% on the 70% debt share comes to 2.45% of the fixed
  // assets.
  EXPECT_DOUBLE_EQ(p.idc, p.fixed_asset_capex * 0.7 * 0.07 * 1 / 2);
  EXPECT_EQ(p.input_vat_capex, 0.0);
  EXPECT_DOUBLE_EQ(p.dep_base, p.fixed_asset_capex + p.idc);
  EXPECT_DOUBLE_EQ(p.total_investment, p.dep_base + 250);
  EXPECT_EQ(p.staff_count, 3.0);  // 3.25 rounds to 3
  EXPECT_DOUBLE_EQ(p.payroll, 3 * 15.62 * 1.6);
  EXPECT_DOUBLE_EQ(p.land_rent, 1232.7 * 180 * 7 / 10000);
  EXPECT_DOUBLE_EQ(p.other_y1, 8.5 * 125 / 10 * 1.001);
  EXPECT_EQ(p.op_hours_y1, 1542.0);
}

TEST(Derive, TaxInclusiveTariffsSplitInputVatOffTheDepreciationBase) {
  const Params ex = derived();
  const Params in = derived(R"({"tariff_incl_tax": 1})");
  // Dividing by 1.12 takes out the 12% tax contained in a gross price. It leaves the depreciation
  // base but still has to be paid for, so total investment does not move.
  const double vat = (in.epce_station + in.storage_epc) * 0.12 / 1.12;
  EXPECT_DOUBLE_EQ(in.input_vat_capex, vat);
  EXPECT_NEAR(in.dep_base, ex.dep_base - vat, 1e-9);
  EXPECT_EQ(in.total_investment, ex.total_investment);
}

TEST(Derive, DerivedKeysCannotBeOverriddenButTheirExceptionsKeepSuppliedValues) {
  const ModelResult base = compute(Json::object());
  // A discount rate of 0.5 would shift the NPV if it got through, so the equal NPV shows that the
  // supplied value has no effect on the run.
  const ModelResult over =
      compute(Json::parse(R"({"total_investment": 1, "dep_base": 2, "discount_rate": 0.5})"));
  EXPECT_EQ(over.p.total_investment, base.p.total_investment);
  EXPECT_EQ(over.metrics.project_npv, base.metrics.project_npv);

  EXPECT_EQ(derived(R"({"land_comp_annual": 12.5})").land_comp_annual, 12.5);
  // A supplied annual amount holds only until its inputs are given: a compensation of 10 yields
  // 8.6289, which replaces the 12.5. The land tax below follows the same rule.
  EXPECT_DOUBLE_EQ(derived(R"({"land_comp_annual": 12.5, "land_compensation": 10})").land_comp_annual,
                   1232.7 * 10 * 7 / 10000);
  EXPECT_EQ(derived(R"({"land_tax": 3})").land_tax, 3.0);
  EXPECT_DOUBLE_EQ(derived(R"({"land_tax": 3, "land_tax_base": 2, "land_tax_rate": 0.5})").land_tax, 1232.7);
  EXPECT_EQ(derived(R"({"rd_method": 0, "wacc_rd": 0.08})").wacc_rd, 0.08);
  EXPECT_NE(derived(R"({"rd_method": 1, "wacc_rd": 0.08})").wacc_rd, 0.08);
}

TEST(Derive, EdgeRules) {
  EXPECT_EQ(derived(R"({"staff_per_50mw": 1.0, "cap_dc_mw": 125})").staff_count, 3.0);  // 2.5 rounds up
  // Zero and null both count as no measured hours, so the run falls back to 1542.
  EXPECT_EQ(derived(R"({"actual_gen_hours": 0})").op_hours_y1, 1542.0);
  EXPECT_EQ(derived(R"({"actual_gen_hours": null})").op_hours_y1, 1542.0);
  EXPECT_EQ(derived(R"({"wacc_ccy": "LOCAL", "risk_free_rate_local": 0})").risk_free_rate, 0.0524);
  EXPECT_EQ(derived(R"({"wacc_ccy": "LOCAL"})").risk_free_rate, 0.16);
  EXPECT_EQ(derived(R"({"wacc_ccy": "USD"})").risk_free_rate, 0.0524);
  EXPECT_EQ(derived(R"({"wacc_ccy": ""})").risk_free_rate, 0.01679);
  EXPECT_EQ(derived(R"({"storage_days": 0})").stor_replace_count, 0.0);

  // With no equity the debt-to-equity ratio has a zero denominator, so beta stays unlevered.
  // Equity also has zero weight, which leaves only the after-tax cost of debt.
  const Params full_debt = derived(R"({"debt_ratio": 1.0})");
  EXPECT_EQ(full_debt.beta_l, full_debt.beta_u);
  EXPECT_DOUBLE_EQ(full_debt.discount_rate, full_debt.wacc_rd * 0.9);
}

// The model's domain refuses a run with a code, the key and the value it got;
// the text is the one the command line prints.
TEST(Derive, DomainRefusalsCarryTheirCodeKeyAndValue) {
  struct Case {
    Json overrides;
    const char* code;
    const char* key;
    const char* text;
  };
  const Case cases[] = {
      {{{"repay_method", 3}, {"sculpt_dscr", 0.0}},
       "domain.not_positive",
       "sculpt_dscr",
       "参数「sculpt_dscr」须大于 0，收到：0.000000"},
      {{{"storage_usable_hours", 0.00001}},
       "domain.too_many_replacements",
       "storage_usable_hours",
       "参数「storage_usable_hours」过小：运营期内电芯更换次数超过 100000 次，收到：0.000010"},
  };
  for (const Case& c : cases) {
    try {
      compute(c.overrides);
      // ADD_FAILURE records the miss without leaving the test, so the remaining case still runs.
      ADD_FAILURE() << c.code << " was not refused";
    } catch (const InputError& e) {
      EXPECT_EQ(e.code(), c.code);
      EXPECT_EQ(e.args()["key"], c.key);
      EXPECT_EQ(std::string(e.what()), c.text);
    }
  }
}

}  // namespace
}  // namespace trevna::engine
