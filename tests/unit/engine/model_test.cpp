#include "engine/model.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"
#include "engine/finance.h"
#include "engine/stages.h"

namespace trevna::engine {
namespace {

ModelResult run(const char* overrides = "{}") {
  return compute(Json::parse(overrides));
}

// --- generation and revenue --------------------------------------------------

TEST(Generation, DefaultBucketsPricesAndLevy) {
  const ModelResult m = run();
  const double base = 1542.0 - 210.0;
  EXPECT_DOUBLE_EQ(m.stor_eq_hours, 210.0);
  EXPECT_DOUBLE_EQ(m.h_guar[1], base);
  EXPECT_DOUBLE_EQ(m.gen_guar[1], base * 125000 / 10000);
  EXPECT_DOUBLE_EQ(m.gen_storage[1], 2100.0);
  EXPECT_DOUBLE_EQ(m.revenue[1], m.gen[1] * 0.4015);
  EXPECT_DOUBLE_EQ(m.local_levy[1], 0.01 * m.revenue[1]);
  EXPECT_EQ(m.output_vat[1], 0.0);
  EXPECT_EQ(m.sales_tax[1], 0.0);
  EXPECT_DOUBLE_EQ(m.h_guar[2], base * 0.99);
  EXPECT_DOUBLE_EQ(m.h_guar[3], base * 0.99 - 0.004 * base);
  EXPECT_DOUBLE_EQ(m.h_guar[25], base * 0.99 - 0.004 * base * 23);
  EXPECT_EQ(m.revenue[0], 0.0);
  EXPECT_EQ(m.p_guar[0], 0.4015);  // construction years carry the price too
}

TEST(Generation, SwitchesAndTaxInclusivePrices) {
  const ModelResult off = run(R"({"storage_rev_on": 0})");
  EXPECT_DOUBLE_EQ(off.gen[1], 1542.0 * 125000 / 10000);
  EXPECT_EQ(off.gen_storage[1], 0.0);

  const ModelResult incl = run(R"({"tariff_incl_tax": 1})");
  EXPECT_DOUBLE_EQ(incl.tax_gross, 1.13);
  EXPECT_DOUBLE_EQ(incl.p_guar[1], 0.4015 / 1.13);
  EXPECT_EQ(incl.output_vat[5], 0.0);  // VAT-exempt years
  EXPECT_DOUBLE_EQ(incl.sales_tax[1], 0.01 * incl.revenue[1]);

  const ModelResult holiday = run(R"({"tariff_incl_tax": 1, "tax_holiday_mode": 1})");
  const double relief[] = {0, 0, 0, 0.5, 0.5, 0.5, 1, 1};
  for (int k = 1; k <= 8; ++k)
    EXPECT_DOUBLE_EQ(holiday.output_vat[k], holiday.revenue[k] * 0.12 * relief[k - 1]) << k;

  const ModelResult crowded = run(R"({"market_trade_hours": 1000, "overgen_hours": 600})");
  EXPECT_EQ(crowded.gen_guar[1], 0.0);
  EXPECT_DOUBLE_EQ(crowded.gen_mkt[1], 1000.0 * 12.5);
  EXPECT_DOUBLE_EQ(crowded.gen_over[1], 600.0 * 12.5);

  const ModelResult subsidy =
      run(R"({"subsidy_years": 5, "subsidy_price": 0.05, "guarantee_discount": 0.1, "storage_elec_price": 0.3,
              "grid_fee": 0.01})");
  const double net = 0.4015 - 0.01;
  EXPECT_DOUBLE_EQ(subsidy.p_guar[5], net * 0.9 + 0.05);
  EXPECT_DOUBLE_EQ(subsidy.p_guar[6], net);
  EXPECT_DOUBLE_EQ(subsidy.rev_subsidy[5], subsidy.gen_guar[5] * 0.05);
  EXPECT_EQ(subsidy.rev_subsidy[6], 0.0);
  EXPECT_DOUBLE_EQ(subsidy.rev_storage_gen[5], subsidy.gen_storage[5] * 0.3);
  EXPECT_DOUBLE_EQ(subsidy.rev_storage_gen[6], subsidy.gen_storage[6] * 0.4015);  // gross PPA price after
}

// --- costs and VAT -----------------------------------------------------------

TEST(Costs, DepreciationAndFlatOperatingCost) {
  const ModelResult m = run();
  EXPECT_DOUBLE_EQ(m.dep_rate, 0.95 / 20);
  EXPECT_DOUBLE_EQ(m.dep[20], m.p.dep_base * 0.95 / 20);
  EXPECT_EQ(m.dep[21], 0.0);
  EXPECT_NEAR(m.salvage_value, 0.05 * m.p.dep_base, 1e-6);
  EXPECT_DOUBLE_EQ(m.opex[1], m.p.total_investment * 0.012);
  EXPECT_EQ(m.payroll[1], 0.0);
  EXPECT_EQ(m.insurance[1], 0.0);

  const ModelResult none = run(R"({"dep_life": 0})");
  EXPECT_EQ(none.metrics.total_dep, 0.0);
  EXPECT_EQ(none.salvage_value, none.p.dep_base);
}

TEST(Costs, BottomUpItemsByCostMethod) {
  const ModelResult m = run(R"({"om_cost_mode": 0})");
  EXPECT_DOUBLE_EQ(m.payroll[1], 3 * 15.62 * 1.6);
  EXPECT_DOUBLE_EQ(m.maint[1], 9.2 * 12.5 * 1.001);
  EXPECT_DOUBLE_EQ(m.material[1], 10 * 12.5 * 1.001);
  EXPECT_DOUBLE_EQ(m.material[2], 10 * 12.5 * 1.001 * 1.001);
  EXPECT_DOUBLE_EQ(m.other[1], m.p.other_y1);
  EXPECT_DOUBLE_EQ(m.insurance[1], 0.001 * m.p.dep_base);
  EXPECT_DOUBLE_EQ(m.insurance[5], 0.001 * m.p.dep_base);
  EXPECT_DOUBLE_EQ(m.insurance[6], 0.002 * m.p.dep_base);
  EXPECT_DOUBLE_EQ(m.land[1], m.p.land_rent);
  EXPECT_DOUBLE_EQ(m.opex[1],
                   m.payroll[1] + m.maint[1] + m.material[1] + m.other[1] + m.insurance[1] + m.land[1]);

  const ModelResult cm2 = run(R"({"om_cost_mode": 0, "cost_method": 2})");
  EXPECT_DOUBLE_EQ(cm2.material[1], 10 * 12.5);
  EXPECT_DOUBLE_EQ(cm2.maint[1], 0.007 * (cm2.p.dep_base - cm2.dep[1]));

  const ModelResult blocks = run(R"({"om_cost_mode": 0, "cost_method": 2, "om_block_rates": [0.01, 0.02]})");
  EXPECT_DOUBLE_EQ(blocks.maint[5], 0.01 * blocks.nbv[5]);
  EXPECT_DOUBLE_EQ(blocks.maint[6], 0.02 * blocks.nbv[6]);
  EXPECT_DOUBLE_EQ(blocks.maint[25], 0.02 * blocks.nbv[25]);

  const ModelResult outsourced = run(R"({"om_cost_mode": 0, "om_mode": 2, "om_out_annual": 1.0})");
  EXPECT_DOUBLE_EQ(outsourced.maint[1], (2.081 + 1.0) * 12.5 * 1.001);

  const ModelResult storage_only =
      run(R"({"om_cost_mode": 0, "cost_method": 3, "storage_opex": 7, "storage_staff_per_100mwh": 12})");
  EXPECT_EQ(storage_only.payroll[1] + storage_only.maint[1] + storage_only.land[1], 0.0);
  // 12 per 100 MWh of 60 MWh: 7.2 people, so 8.
  EXPECT_DOUBLE_EQ(storage_only.stor_payroll[1], 8 * 15.62 * 1.6);
  EXPECT_DOUBLE_EQ(storage_only.opex[1], 7 + 8 * 15.62 * 1.6);
}

TEST(Costs, VatCreditCarriedAndGrown) {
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
TEST(Costs, CarriedVatCreditIsUsedBeforeAnyVatIsPaid) {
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

// --- financing ---------------------------------------------------------------

TEST(Financing, AnnuityLoanAndWorkingCapitalLoan) {
  const ModelResult m = run();
  EXPECT_DOUBLE_EQ(m.debt, m.p.dep_base * 0.7);
  EXPECT_DOUBLE_EQ(m.wc_loan, 175.0);
  EXPECT_DOUBLE_EQ(m.equity, m.p.total_investment - m.debt - 175);
  EXPECT_DOUBLE_EQ(m.draw[0], m.debt);
  EXPECT_DOUBLE_EQ(m.opening[1], m.debt);
  const double payment = annuity_principal(m.debt, 0.07, 10);
  EXPECT_DOUBLE_EQ(m.interest[1], 0.07 * m.debt);
  for (int i = 1; i <= 10; ++i) EXPECT_NEAR(m.debt_service[i], payment, 1e-6) << i;
  EXPECT_NEAR(m.closing[10], 0.0, 1e-6);
  EXPECT_EQ(m.closing[11], 0.0);
  EXPECT_EQ(m.wc_int[0], 0.0);
  EXPECT_DOUBLE_EQ(m.wc_int[1], 8.75);
  EXPECT_DOUBLE_EQ(m.wc_int[25], 8.75);
  EXPECT_DOUBLE_EQ(m.wc_repay[25], 175.0);
}

TEST(Financing, EqualPrincipalLongTenorReserveAndNoWorkingCapitalLoan) {
  const ModelResult eq = run(R"({"repay_method": 2})");
  EXPECT_DOUBLE_EQ(eq.principal[1], eq.debt / 10);
  EXPECT_DOUBLE_EQ(eq.interest[2], 0.07 * 0.9 * eq.debt);

  // A tenor as long as the operating period repays everything; a longer one is refused.
  const ModelResult long_tenor = run(R"({"debt_tenor": 25})");
  EXPECT_NEAR(long_tenor.closing.back(), 0.0, 1e-6);
  EXPECT_THROW(run(R"({"debt_tenor": 26})"), InputError);

  const ModelResult dsra = run(R"({"dsra_months": 6})");
  EXPECT_DOUBLE_EQ(dsra.dsra_target[1], dsra.debt_service[2] / 2);
  EXPECT_DOUBLE_EQ(dsra.dsra_fund[1], dsra.dsra_target[1]);
  EXPECT_DOUBLE_EQ(dsra.dsra_rel[10], dsra.dsra_bal[9]);
  EXPECT_EQ(dsra.dsra_bal[10], 0.0);
  EXPECT_EQ(dsra.dsra_target[0], 0.0);

  const ModelResult no_wc = run(R"({"wc_loan_ratio": 0})");
  EXPECT_EQ(no_wc.wc_loan, 0.0);
  EXPECT_DOUBLE_EQ(no_wc.equity, no_wc.p.total_investment - no_wc.debt);
}

// --- profit, tax and replacements --------------------------------------------

// A bare record of n years with one construction year, for driving a stage directly.
ModelResult bare(int n) {
  ModelResult m;
  m.t = 1;
  m.n = n;
  m.a = n - 1;
  m.last = n - 1;
  m.ytot = n;
  m.p.construct_period = 1;
  m.p.oper_period = n - 1;
  m.p.storage_duration = 0;
  const Timeline tl = build_timeline(m.p, n, n - 1);
  m.yr = tl.yr;
  m.is_constr = tl.is_constr;
  m.is_op = tl.is_op;
  m.k = tl.k;
  for (Series* s :
       {&m.revenue, &m.opex_ex_vat, &m.sales_tax, &m.local_levy, &m.surtax, &m.dep, &m.amort, &m.interest,
        &m.wc_int, &m.principal, &m.wc_repay, &m.dsra_fund, &m.dsra_rel, &m.vat_cash_net})
    *s = Series(static_cast<size_t>(n), 0.0);
  return m;
}

TEST(Profit, LossesCarryForwardIntoTaxFreeYears) {
  ModelResult m = bare(4);
  m.p.tax_rate = 0.25;
  m.p.tax_preference_years = 2;
  m.revenue = {0, -100, 150, 80};
  detail::run_profit(m);
  EXPECT_EQ(m.loss_close[1], 100.0);
  EXPECT_EQ(m.loss_used[2], 100.0);
  EXPECT_EQ(m.taxable[2], 50.0);
  EXPECT_EQ(m.tax[2], 0.0);  // tax-free year still uses the pool
  EXPECT_EQ(m.tax[3], 20.0);
  EXPECT_EQ(m.loss_pool, 0.0);
}

TEST(Profit, ReserveAndWithholding) {
  ModelResult m = bare(3);
  m.p.tax_rate = 0.0;
  m.p.reserve_rate = 0.1;
  m.p.withholding_rate = 0.05;
  m.revenue = {0, 1000, -50};
  detail::run_profit(m);
  EXPECT_DOUBLE_EQ(m.reserve[1], 100);
  EXPECT_DOUBLE_EQ(m.withholding[1], 45);
  EXPECT_DOUBLE_EQ(m.distributable[1], 855);
  EXPECT_EQ(m.reserve[2], 0.0);
  EXPECT_EQ(m.withholding[2], 0.0);
  EXPECT_EQ(m.distributable[2], -50.0);
  EXPECT_DOUBLE_EQ(m.re[2], 805);
}

TEST(Profit, ReplacementYearsRoundHalvesToEven) {
  const ModelResult m = run();
  for (int i = 0; i < m.n; ++i) {
    const bool expected = i == 4 || i == 9 || i == 13 || i == 17 || i == 21;
    EXPECT_EQ(m.repl_cf[static_cast<size_t>(i)], expected ? -m.p.stor_replace_unit : 0.0) << i;
  }
  double pv = 0;
  for (int i = 0; i < m.n; ++i) pv -= m.repl_cf[static_cast<size_t>(i)] / std::pow(1 + m.p.discount_rate, i);
  EXPECT_DOUBLE_EQ(m.p.stor_replace_pv, pv);
  EXPECT_DOUBLE_EQ(m.p.storage_invest, m.p.storage_initial_invest + pv);

  const ModelResult half = run(R"({"storage_usable_hours": 3500})");  // life 2.5 years
  int years[5];
  int found = 0;
  for (int i = 0; i < half.n && found < 5; ++i)
    if (half.repl_cf[static_cast<size_t>(i)] != 0.0) years[found++] = half.k[static_cast<size_t>(i)];
  EXPECT_EQ(std::vector<int>(years, years + 5), (std::vector<int>{2, 5, 8, 10, 12}));

  const ModelResult none = run(R"({"storage_duration": 0})");
  EXPECT_EQ(none.p.stor_replace_pv, 0.0);
  // An absurd cell life must not loop without bound.
  EXPECT_THROW(run(R"({"storage_usable_hours": 1e-300})"), InputError);
  EXPECT_NO_THROW(run(R"({"storage_usable_hours": 1000})"));  // several replacements a year are fine
}

TEST(Profit, CashFlowsOfTheDefaultSet) {
  const ModelResult m = run();
  EXPECT_EQ(m.tax[10], 0.0);
  EXPECT_GT(m.tax[11], 0.0);
  EXPECT_DOUBLE_EQ(m.withholding[1], 0.05 * m.ni[1]);
  EXPECT_DOUBLE_EQ(m.cfads[1], m.ebitda[1] - m.withholding[1]);
  EXPECT_DOUBLE_EQ(m.ebitda[1], m.revenue[1] - m.opex_ex_vat[1] - m.local_levy[1]);
  EXPECT_NEAR(m.cf_project[0], -m.p.total_investment, 1e-6);
  EXPECT_NEAR(m.cf_equity[0], -m.equity, 1e-6);
}

// --- statements and metrics --------------------------------------------------

TEST(Statements, BalanceSheetBalancesAcrossVariations) {
  const char* variations[] = {
      "{}",
      R"({"construct_period": 2})",
      R"({"tariff_incl_tax": 1})",
      R"({"tariff_incl_tax": 1, "vat_exempt_years": 3, "om_cost_mode": 0})",
      R"({"dsra_months": 6})",
      R"({"reserve_rate": 0.1})",
      R"({"other_asset_base": 1000, "other_asset_life": 10})",
      R"({"construct_period": 3, "repay_method": 2, "tax_holiday_mode": 1, "tariff_incl_tax": 1,
          "dsra_months": 3, "reserve_rate": 0.1, "other_asset_base": 500, "om_cost_mode": 0, "cost_method": 2})",
      R"({"debt_tenor": 25})",
      R"({"debt_ratio": 0})",
  };
  for (const char* v : variations) {
    const ModelResult m = run(v);
    EXPECT_LT(m.metrics.max_bs_error, 1e-9) << v;
    EXPECT_EQ(m.metrics.max_cash_error, 0.0) << v;
  }
}

TEST(Statements, UnamortisedRemainderShowsInTheLastYearCheck) {
  const ModelResult m = run(R"({"other_asset_base": 1000, "other_asset_life": 30})");
  EXPECT_NEAR(m.bs_check.back(), -1000.0 * 5 / 30, 1e-6);
  EXPECT_NEAR(m.metrics.max_bs_error, 1000.0 * 5 / 30, 1e-6);
}

// The financial plan: the net change is the year's own cash flow, so the closing
// cash is its running total; the reconciliation compares that closing cash with
// the cash the balance sheet implies and is zero while the statements agree.
TEST(Statements, FinancialPlanNetChangeAndReconciliation) {
  for (const char* v : {"{}", R"({"construct_period": 2, "dsra_months": 6, "reserve_rate": 0.1})"}) {
    const ModelResult m = run(v);
    ASSERT_EQ(m.cash_change.size(), m.cash.size());
    for (size_t i = 0; i < m.cash.size(); ++i) {
      const double before = i == 0 ? 0.0 : m.cash[i - 1];
      EXPECT_NEAR(m.cash_change[i], m.cash[i] - before, 1e-9) << v << " year " << i + 1;
      EXPECT_NEAR(m.cash_recon[i], 0.0, 1e-9) << v << " year " << i + 1;
    }
  }
  // Not the closing cash: the default's third year adds less than it closes with.
  const ModelResult m = run();
  EXPECT_GT(m.cash[2] - m.cash_change[2], 1.0);
}

// A statement line that disagrees with the balance sheet shows in the
// reconciliation from its year on; a balance-sheet line, in its own year.
TEST(Statements, ReconciliationShowsABrokenStatement) {
  ModelResult m = run();
  m.cfo[3] += 5.0;
  reconcile_cash(m);
  EXPECT_NEAR(m.cash_recon[2], 0.0, 1e-9);
  for (size_t i = 3; i < m.cash_recon.size(); ++i) EXPECT_NEAR(m.cash_recon[i], 5.0, 1e-9) << i;
  EXPECT_NEAR(m.cash_change[3], m.cfo[3] + m.cfi[3] + m.cff[3], 1e-12);

  ModelResult other = run();
  other.total_le[6] += 2.5;
  reconcile_cash(other);
  EXPECT_NEAR(other.cash_recon[6], -2.5, 1e-9);
  EXPECT_NEAR(other.cash_recon[7], 0.0, 1e-9);

  // The unamortised remainder of the other assets is such a disagreement.
  const ModelResult left = run(R"({"other_asset_base": 1000, "other_asset_life": 30})");
  EXPECT_NEAR(left.cash_recon.back(), -1000.0 * 5 / 30, 1e-6);
}

TEST(Metrics, DefaultHeadlineFigures) {
  const ModelResult m = run();
  const Metrics& x = m.metrics;
  EXPECT_NEAR(x.project_irr, 0.1324660356, 1e-9);
  EXPECT_EQ(x.wacc_capm, m.wacc_capm);
  EXPECT_NEAR(m.wacc_capm, m.p.discount_rate, 1e-15);
  EXPECT_EQ(x.peak_debt_ratio, 0.7);
  EXPECT_DOUBLE_EQ(x.unit_cost, m.p.total_investment / 125000 * 10000);
  EXPECT_GT(x.project_payback, 1.0);  // counts the construction year

  double min = 1e300, sum = 0;
  for (int i = 1; i <= 10; ++i) {
    const double dscr = m.cfads[i] / m.debt_service[i];
    min = std::min(min, dscr);
    sum += dscr;
  }
  EXPECT_DOUBLE_EQ(x.min_dscr, min);
  EXPECT_DOUBLE_EQ(x.avg_dscr, sum / 10);
}

// LCOE from its definition, discounted to the first operating year: with and
// without amortised other assets (their amortisation is a tax shield too) and
// with VAT, sales tax and surcharges in the fixed costs.
TEST(Metrics, LcoeFromItsDefinition) {
  struct Case {
    const char* overrides;
    double lcoe;
  };
  const Case cases[] = {
      {"{}", 0.2858364226},
      {R"({"other_asset_base": 1000, "other_asset_life": 10})", 0.2921570036},
      {R"({"tariff_incl_tax": 1, "vat_exempt_years": 0, "other_asset_base": 500})", 0.2932226392},
  };
  for (const Case& c : cases) {
    const ModelResult m = run(c.overrides);
    const double d = m.p.discount_rate;
    double pv_fixed = 0, pv_shield = 0, pv_gen = 0;
    for (int j = 0; j < 25; ++j) {
      const size_t u = static_cast<size_t>(1 + j);
      const double f = std::pow(1 + d, j);
      pv_fixed += (m.opex[u] + m.sales_tax[u] + m.local_levy[u] + m.surtax[u]) / f;
      pv_shield += (m.dep[u] + m.amort[u]) * 0.1 / f;
      pv_gen += m.gen[u] / 10000 / f;
    }
    const double lcoe =
        (m.p.total_investment + pv_fixed - pv_shield - m.salvage_value / std::pow(1 + d, 24)) / pv_gen /
        10000;
    EXPECT_NEAR(m.metrics.lcoe, lcoe, 1e-12) << c.overrides;
    EXPECT_NEAR(m.metrics.lcoe, c.lcoe, 1e-9) << c.overrides;
    // Laid open: the metric is the parts' LCOE with the levy among the outlays.
    const LcoeParts parts = lcoe_parts(m, d);
    EXPECT_EQ(parts.lcoe_levy, m.metrics.lcoe) << c.overrides;
    EXPECT_NEAR((parts.numerator + parts.pv_levy) / parts.pv_gen / 10000, m.metrics.lcoe, 1e-12)
        << c.overrides;
    EXPECT_LT(parts.lcoe, parts.lcoe_levy) << c.overrides;
  }
}

// Average ROE: the mean over the operating years of net profit over equity
// including the cumulative statutory reserve and the retained earnings.
TEST(Metrics, AverageReturnOnEquity) {
  EXPECT_NEAR(run().metrics.avg_roe, 0.0852623684, 1e-10);  // the card shows 8.53%

  const ModelResult m = run(R"({"reserve_rate": 0.1, "construct_period": 2, "debt_ratio": 0.5})");
  double reserve = 0, sum = 0;
  for (int i = 0; i < m.n; ++i) {
    reserve += m.reserve[i];
    if (i >= 2) sum += m.ni[i] / (m.equity + reserve + m.re[i]);
  }
  EXPECT_NEAR(m.metrics.avg_roe, sum / 25, 1e-15);
  EXPECT_NEAR(m.metrics.avg_roe, 0.0691409836, 1e-10);
}

TEST(Metrics, NoDebtAndNoPayback) {
  const ModelResult m = run(R"({"debt_ratio": 0})");
  EXPECT_EQ(m.debt, 0.0);
  EXPECT_TRUE(std::isinf(m.metrics.min_dscr));
  EXPECT_TRUE(std::isnan(m.metrics.min_icr));
  EXPECT_TRUE(std::isnan(m.metrics.avg_icr));

  const ModelResult poor = run(R"({"benchmark_tariff": 0.01, "market_price": 0.01, "overgen_price": 0.01})");
  EXPECT_TRUE(std::isnan(poor.metrics.project_payback));
}

// --- the record by name ------------------------------------------------------

TEST(Record, EveryKeyResolvesAndNonFiniteNumbersAreMarked) {
  const ModelResult m = run(R"({"debt_ratio": 0})");
  for (const auto& f : record_fields()) {
    if (f.kind == RecordKind::RealSeries) {
      ASSERT_NE(find_series(m, f.name), nullptr) << f.name;
      EXPECT_EQ(find_series(m, f.name)->size(), static_cast<size_t>(m.n)) << f.name;
    }
  }
  EXPECT_EQ(find_series(m, "yr"), nullptr);
  EXPECT_EQ(find_scalar(m, "n"), 26.0);
  EXPECT_EQ(find_scalar(m, "debt"), 0.0);
  EXPECT_FALSE(find_scalar(m, "nothing").has_value());
  EXPECT_EQ(find_metric(m.metrics, "lcoe"), m.metrics.lcoe);

  const Json j = record_to_json(m);
  EXPECT_EQ(j.begin().key(), "p");
  EXPECT_EQ(std::prev(j.end()).key(), "metrics");
  EXPECT_EQ(j["metrics"]["min_dscr"], "inf");
  EXPECT_TRUE(j["metrics"]["min_icr"].is_null());
  EXPECT_EQ(j["is_constr"][0], true);
  EXPECT_EQ(j["p"]["stor_replace_pv"], m.p.stor_replace_pv);
  EXPECT_EQ(j["metrics"].size(), 24u);
}

// Line loss takes its share of every hour bucket, the guaranteed hours included.
TEST(Generation, LineLossReducesEveryHourBucket) {
  const ModelResult m =
      compute(Json{{"line_loss", 0.05}, {"market_trade_hours", 100.0}, {"overgen_hours", 50.0}});
  for (int i = m.t; i < m.n; ++i) {
    const auto u = static_cast<size_t>(i);
    EXPECT_NEAR(m.h_plant[u] + m.h_storage[u], m.hours[u] * 0.95, 1e-9) << i;
  }
}

// Sales tax starts the year after the exempt years end.
TEST(Generation, SalesTaxStartsAfterTheExemptYears) {
  const ModelResult m = compute(Json{{"tariff_incl_tax", 1}, {"sales_tax_exempt_years", 2}});
  const auto first = static_cast<size_t>(m.t);
  EXPECT_EQ(m.sales_tax[first], 0.0);
  EXPECT_EQ(m.sales_tax[first + 1], 0.0);
  EXPECT_DOUBLE_EQ(m.sales_tax[first + 2], m.revenue[first + 2] * m.p.sales_tax_rate);
}

// The 3+3 holiday: no income tax in operating years 1-3, half the rate in 4-6,
// the full rate after; the unlevered tax never falls below zero, even in a
// year of loss.
TEST(Profit, HolidayRatesAndUnleveredTaxOnLosses) {
  for (const Json& overrides :
       {Json{{"tax_holiday_mode", 1}, {"tax_rate", 0.25}},
        Json{{"tax_holiday_mode", 1}, {"tax_rate", 0.25}, {"om_cost_mode", 1}, {"om_cost_pct", 0.2}}}) {
    const ModelResult m = compute(overrides);
    bool saw_loss = false;
    for (int i = m.t; i < m.n; ++i) {
      const auto u = static_cast<size_t>(i);
      const int k = m.k[u];
      const double rate = k <= 3 ? 0.0 : k <= 6 ? 0.125 : 0.25;
      EXPECT_DOUBLE_EQ(m.tax_unlev[u], std::max(m.ebit[u], 0.0) * rate) << overrides.dump() << " k=" << k;
      saw_loss = saw_loss || m.ebit[u] < 0.0;
    }
    if (overrides.contains("om_cost_mode")) {
      EXPECT_TRUE(saw_loss);
    }
  }
}

// Surcharges on VAT payable are a cost of the year: they lower EBITDA.
TEST(Profit, VatSurchargesLowerEbitda) {
  const ModelResult m = compute(Json{
      {"tariff_incl_tax", 1}, {"vat_exempt_years", 0}, {"city_constr_tax", 0.07}, {"edu_surcharge", 0.05}});
  double surtax = 0.0;
  for (int i = 0; i < m.n; ++i) {
    const auto u = static_cast<size_t>(i);
    surtax += m.surtax[u];
    EXPECT_NEAR(m.ebitda[u], m.revenue[u] - m.opex_ex_vat[u] - m.sales_tax[u] - m.local_levy[u] - m.surtax[u],
                1e-9);
  }
  EXPECT_GT(surtax, 0.0);
}

// A cell replacement due in the last operating year is still made.
TEST(Profit, ReplacementInTheLastOperatingYearCounts) {
  // 350 days x 4 h = 1,400 h a year; 35,000 usable hours last exactly 25 years.
  const ModelResult m = compute(Json{{"storage_usable_hours", 35000.0}});
  ASSERT_EQ(m.a, 25);
  EXPECT_EQ(m.repl_cf[static_cast<size_t>(m.t + 24)], -m.p.stor_replace_unit);
  EXPECT_GT(m.p.stor_replace_unit, 0.0);
}

// The debt-service reserve only moves equity cash in time: what it holds back
// it releases, so the total equity cash flow is the same with and without it.
TEST(Financing, ReserveReleasesWhatItHeldBack) {
  const ModelResult with = compute(Json{{"dsra_months", 6.0}});
  const ModelResult without = compute(Json{{"dsra_months", 0.0}});
  double total_with = 0.0, total_without = 0.0, funded = 0.0;
  for (size_t u = 0; u < with.cf_equity.size(); ++u) {
    total_with += with.cf_equity[u];
    total_without += without.cf_equity[u];
    funded += with.dsra_fund[u];
  }
  EXPECT_GT(funded, 0.0);
  EXPECT_NEAR(total_with, total_without, 1e-6);
  EXPECT_LT(with.metrics.equity_irr, without.metrics.equity_irr);
}

// Headline figures against their definitions: the pre-tax IRR adds the
// unlevered tax back, the ICR is EBIT over senior interest, total tax counts
// withholding too.
TEST(Metrics, PretaxIrrIcrAndTotalTax) {
  const ModelResult m = compute(Json{{"withholding_rate", 0.1}});
  EXPECT_GT(m.metrics.project_irr_pretax, m.metrics.project_irr);
  double min_icr = kInf, tax = 0.0, withholding = 0.0;
  for (int i = m.t; i < m.t + std::min(m.p.debt_tenor, m.a); ++i) {
    const auto u = static_cast<size_t>(i);
    const double interest = m.debt_service[u] - m.principal[u];
    if (interest > 0.0) min_icr = std::min(min_icr, m.ebit[u] / interest);
  }
  for (int i = 0; i < m.n; ++i) {
    tax += m.tax[static_cast<size_t>(i)];
    withholding += m.withholding[static_cast<size_t>(i)];
  }
  EXPECT_DOUBLE_EQ(m.metrics.min_icr, min_icr);
  EXPECT_GT(withholding, 0.0);
  EXPECT_NEAR(m.metrics.total_tax, tax + withholding, 1e-6);
}

// One record reused run after run gives each run exactly what a fresh record
// gives: nothing of a longer, sculpted or failed run is left behind in a
// shorter, plain one.
TEST(Record, ReusedRecordMatchesAFreshRun) {
  const char* cases[] = {
      R"({"repay_method": 3, "construct_period": 2, "oper_period": 30})",
      R"({"oper_period": 12, "debt_tenor": 10})",
      R"({"debt_ratio": 2.0})",  // refused: the record stays usable
      R"({})",
      R"({"debt_ratio": 0.0, "storage_ratio": 0.0})",
      R"({"repay_method": 2, "tariff_incl_tax": 1})",
  };
  ModelResult reused;
  for (const char* overrides : cases) {
    reused.p = params_with(Json::parse(overrides));
    try {
      compute_into(reused);
    } catch (const InputError&) {
      EXPECT_THROW(run(overrides), InputError) << overrides;
      continue;
    }
    EXPECT_EQ(record_to_json(reused).dump(), record_to_json(run(overrides)).dump()) << overrides;
  }
}

}  // namespace
}  // namespace trevna::engine
