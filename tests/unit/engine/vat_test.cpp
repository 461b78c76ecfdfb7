// The VAT stage (vat.cpp): the relief years, output VAT on revenue and the VAT
// account that carries excess input VAT forward against output VAT.
#include <gtest/gtest.h>

#include "engine/model.h"
#include "unit/engine/model_testing.h"

namespace trevna::engine {
namespace {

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

}  // namespace
}  // namespace trevna::engine
