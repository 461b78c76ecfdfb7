// The VAT stage (vat.cpp): the relief years, output VAT on revenue and the VAT
// account that carries excess input VAT forward against output VAT.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/model.h"
#include "engine/stages.h"
#include "unit/engine/model_testing.h"

namespace trevna::engine {
namespace {

using testing::bare;
using testing::run;

TEST(Vat, CreditCarriedAndGrown) {
  const ModelResult exempt = run(R"({"tariff_incl_tax": 1})");
  EXPECT_EQ(exempt.input_vat_op[5], 0.0);
  EXPECT_DOUBLE_EQ(exempt.vat_credit_close.back(), exempt.p.input_vat_capex);

  // Taxed from year 1 with tiny revenue: input VAT exceeds output VAT and the credit grows.
  const ModelResult grow =
      run(R"({"tariff_incl_tax": 1, "vat_exempt_years": 0, "benchmark_tariff": 0.001, "storage_rev_on": 0})");
  const double net = grow.output_vat[1] - grow.input_vat_op[1];
  ASSERT_LT(net, 0.0);
  EXPECT_DOUBLE_EQ(grow.vat_credit_close[1], grow.p.input_vat_capex - net);
  EXPECT_EQ(grow.vat_payable[1], 0.0);
}

// Taxed from the first operating year: the VAT paid with the EPC prices is
// drawn against each year's net output VAT until it is used up (in year 6 of
// the default plant); only then does VAT become payable.
TEST(Vat, CarriedCreditIsUsedBeforeAnyVatIsPaid) {
  const ModelResult m = run(R"({"tariff_incl_tax": 1, "vat_exempt_years": 0})");
  const double capex_vat = m.p.epc_vat_incl * 0.12 / 1.12;  // VAT at 12 %
  EXPECT_NEAR(m.p.input_vat_capex, capex_vat, 1e-9);
  EXPECT_NEAR(capex_vat, 4202.142857, 1e-6);

  auto net = [&](int k) { return m.output_vat[k] - m.input_vat_op[k]; };
  double used = 0;
  for (int k = 1; k <= 5; ++k) {
    ASSERT_GT(net(k), 0.0) << k;
    EXPECT_DOUBLE_EQ(m.vat_credit_used[k], net(k)) << k;
    EXPECT_EQ(m.vat_payable[k], 0.0) << k;
    used += net(k);
  }
  const double rest = capex_vat - used;
  EXPECT_NEAR(rest, 531.5874, 1e-4);
  EXPECT_NEAR(m.vat_credit_used[6], rest, 1e-9);
  EXPECT_NEAR(m.vat_payable[6], net(6) - rest, 1e-9);
  for (int k = 6; k <= 25; ++k) EXPECT_NEAR(m.vat_credit_close[k], 0.0, 1e-9) << k;
  for (int k = 7; k <= 25; ++k) {
    EXPECT_EQ(m.vat_credit_used[k], 0.0) << k;
    EXPECT_DOUBLE_EQ(m.vat_payable[k], net(k)) << k;
  }

  // Over the life the whole credit is used: payable = output − input − credit.
  double output = 0, input = 0, payable = 0;
  for (int k = 1; k <= 25; ++k) {
    output += m.output_vat[k];
    input += m.input_vat_op[k];
    payable += m.vat_payable[k];
  }
  EXPECT_NEAR(payable, output - input - capex_vat, 1e-6);
  EXPECT_NEAR(payable, 13423.6878, 1e-4);
  EXPECT_NEAR(m.metrics.project_irr, 0.1202194, 1e-7);

  // Surcharges fall on VAT actually paid, not on VAT settled by the credit.
  const ModelResult surcharged =
      run(R"({"tariff_incl_tax": 1, "vat_exempt_years": 0, "city_constr_tax": 0.07, "edu_surcharge": 0.05})");
  EXPECT_EQ(surcharged.surtax[5], 0.0);
  EXPECT_DOUBLE_EQ(surcharged.surtax[6], surcharged.vat_payable[6] * 0.12);
  EXPECT_DOUBLE_EQ(surcharged.surtax[7], surcharged.vat_payable[7] * 0.12);
}

// The VAT account of seven operating years after one construction year, by
// hand: each year's operating cost is 113 with 13 of VAT in it, output VAT is
// 13 % of the revenue, and the surcharges are 7 % + 5 % of the VAT paid.
struct VatYear {
  double output, input, used, payable, close;
};
struct VatCase {
  const char* name;
  int exempt_years;
  int holiday_mode;
  double capex_credit;  // the VAT paid with the EPC prices
  std::array<double, 7> revenue;
  std::array<VatYear, 7> years;
};

const VatCase kVatCases[] = {
    // Taxed from year 1: a year of little revenue leaves input VAT over, which
    // grows the credit; a year of net zero leaves it as it is; then output VAT
    // uses it up and VAT becomes payable in the same year.
    {"credit grows, then is used up",
     0,
     0,
     30.0,
     {50, 100, 400, 400, 400, 400, 400},
     {{{6.5, 13, 0, 0, 36.5},
       {13, 13, 0, 0, 36.5},
       {52, 13, 36.5, 2.5, 0},
       {52, 13, 0, 39, 0},
       {52, 13, 0, 39, 0},
       {52, 13, 0, 39, 0},
       {52, 13, 0, 39, 0}}}},
    // Two exempt years: no VAT either way and the credit waits; from year 3
    // output VAT draws it down over two years.
    {"exempt years, then the credit",
     2,
     0,
     200.0,
     {1000, 1000, 1000, 1000, 1000, 1000, 1000},
     {{{0, 0, 0, 0, 200},
       {0, 0, 0, 0, 200},
       {130, 13, 117, 0, 83},
       {130, 13, 83, 34, 0},
       {130, 13, 0, 117, 0},
       {130, 13, 0, 117, 0},
       {130, 13, 0, 117, 0}}}},
    // The 3+3 holiday relieves output and input VAT alike (the exempt years
    // then do not count): none in years 1-3, half in 4-6, all from year 7.
    {"3+3 holiday",
     5,
     1,
     0.0,
     {1000, 1000, 1000, 1000, 1000, 1000, 1000},
     {{{0, 0, 0, 0, 0},
       {0, 0, 0, 0, 0},
       {0, 0, 0, 0, 0},
       {65, 6.5, 0, 58.5, 0},
       {65, 6.5, 0, 58.5, 0},
       {65, 6.5, 0, 58.5, 0},
       {130, 13, 0, 117, 0}}}},
};

TEST(Vat, AccountByHandOnTaxInclusiveTariffs) {
  for (const VatCase& c : kVatCases) {
    ModelResult m = bare(8);
    m.p.tariff_incl_tax = 1;
    m.p.vat_rate = 0.13;
    m.p.vat_exempt_years = c.exempt_years;
    m.p.tax_holiday_mode = c.holiday_mode;
    m.p.input_vat_capex = c.capex_credit;
    m.p.city_constr_tax = 0.07;
    m.p.edu_surcharge = 0.05;
    detail::reset_series(m, detail::Stage::Generation);
    detail::reset_series(m, detail::Stage::Costs);
    for (size_t u = 1; u < 8; ++u) {
      m.opex[u] = 113.0;
      m.output_vat[u] = detail::output_vat(m.p, c.revenue[u - 1], m.k[u]);
    }
    detail::settle_vat(m);

    // The construction year only opens the account with the EPC credit.
    EXPECT_EQ(m.vat_credit_open[0], c.capex_credit) << c.name;
    EXPECT_EQ(m.vat_credit_close[0], c.capex_credit) << c.name;
    EXPECT_EQ(m.input_vat_op[0] + m.vat_credit_used[0] + m.vat_payable[0], 0.0) << c.name;
    for (size_t u = 1; u < 8; ++u) {
      const VatYear& y = c.years[u - 1];
      const std::string at = std::string(c.name) + ", year " + std::to_string(u);
      EXPECT_NEAR(m.output_vat[u], y.output, 1e-9) << at;
      EXPECT_NEAR(m.input_vat_op[u], y.input, 1e-9) << at;
      EXPECT_NEAR(m.vat_credit_open[u], u == 1 ? c.capex_credit : c.years[u - 2].close, 1e-9) << at;
      EXPECT_NEAR(m.vat_credit_used[u], y.used, 1e-9) << at;
      EXPECT_NEAR(m.vat_payable[u], y.payable, 1e-9) << at;
      EXPECT_NEAR(m.vat_credit_close[u], y.close, 1e-9) << at;
      EXPECT_NEAR(m.surtax[u], 0.12 * y.payable, 1e-9) << at;
      EXPECT_NEAR(m.opex_ex_vat[u], 113.0 - y.input, 1e-9) << at;
      EXPECT_NEAR(m.vat_net[u], y.output - y.payable, 1e-9) << at;
      EXPECT_NEAR(m.vat_cash_net[u], y.output - y.payable - y.input, 1e-9) << at;
    }
  }
}

// Prices given without tax leave VAT out of the model: no output VAT, no
// input VAT taken from the operating cost, no credit from the EPC prices.
TEST(Vat, TaxExclusiveTariffsCarryNoVat) {
  const ModelResult m = run(R"({"tariff_incl_tax": 0, "vat_exempt_years": 0})");
  EXPECT_EQ(m.p.input_vat_capex, 0.0);
  for (int i = 0; i < m.n; ++i) {
    const auto u = static_cast<size_t>(i);
    EXPECT_EQ(m.output_vat[u], 0.0) << i;
    EXPECT_EQ(m.input_vat_op[u], 0.0) << i;
    EXPECT_EQ(m.vat_credit_close[u], 0.0) << i;
    EXPECT_EQ(m.vat_payable[u] + m.surtax[u] + m.vat_cash_net[u], 0.0) << i;
    EXPECT_EQ(m.opex_ex_vat[u], m.opex[u]) << i;
  }
  EXPECT_GT(m.opex[1], 0.0);
  EXPECT_GT(m.revenue[1], 0.0);
}

}  // namespace
}  // namespace trevna::engine
