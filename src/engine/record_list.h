// The annual arrays and scalars of the model result record, declared once, in
// record order: X(name) for each real array (SERIES) and each real scalar (SCALARS).
#pragma once

// clang-format off
// The arrays in groups, one a stage, in the order the stages run: each stage
// fills its own group, and a run starts with every array n years of zeros.
#define TREVNA_GENERATION_SERIES(X)                                                          \
  X(hours) X(h_guar) X(h_mkt) X(h_over) X(h_storage) X(h_plant)                              \
  X(gen_guar) X(gen_mkt) X(gen_over) X(gen_storage) X(gen_plant) X(gen) X(gen_lease)         \
  X(p_guar)                                                                                  \
  X(rev_guaranteed) X(rev_subsidy) X(rev_market) X(rev_overgen) X(rev_storage_gen)           \
  X(rev_storage_lease) X(rev_storage) X(revenue) X(output_vat) X(sales_tax) X(local_levy)    \
  X(revenue_incl) X(stor_energy)

// depreciation, operating costs and VAT
#define TREVNA_COSTS_SERIES(X)                                                               \
  X(dep) X(nbv) X(amort) X(payroll) X(stor_payroll) X(maint) X(material) X(other)            \
  X(other_fee) X(insurance) X(land) X(property_tax) X(storage_opex) X(stor_detail)           \
  X(stor_other) X(sea_fee) X(decomm) X(opex) X(input_vat_op) X(opex_ex_vat)                  \
  X(vat_credit_open) X(vat_credit_used) X(vat_credit_close) X(vat_payable) X(surtax)         \
  X(vat_net) X(vat_cash_net) X(ins_rate)

#define TREVNA_FINANCING_SERIES(X)                                                           \
  X(draw) X(opening) X(principal) X(interest) X(closing) X(debt_service)                     \
  X(wc_draw) X(wc_open) X(wc_begin) X(wc_int) X(wc_repay)                                    \
  X(dsra_target) X(dsra_bal) X(dsra_fund) X(dsra_rel)

// profit, tax, distribution and cash flows
#define TREVNA_PROFIT_SERIES(X)                                                              \
  X(ebitda) X(ebit) X(ebt) X(loss_open) X(loss_used) X(loss_close) X(taxable) X(tax) X(ni)   \
  X(reserve) X(withholding) X(distributable) X(re) X(tax_unlev) X(wht_unlev) X(cfads)        \
  X(repl_cf) X(cf_project) X(cf_equity) X(capex_cf) X(equity_cf)

#define TREVNA_STATEMENTS_SERIES(X)                                                          \
  X(wc) X(cip) X(nbv_bs) X(amort_bs) X(vat_asset) X(assets_fixed) X(cash) X(total_assets)    \
  X(debt_bal) X(equity_bal) X(reserve_cum) X(total_le) X(bs_check)                           \
  X(cfo) X(cfi) X(cff) X(cash_cf) X(cash_cf_check) X(cash_change) X(cash_recon)              \
  X(roe_series) X(gear_series)

#define TREVNA_RECORD_SERIES(X)                                                              \
  TREVNA_GENERATION_SERIES(X) TREVNA_COSTS_SERIES(X) TREVNA_FINANCING_SERIES(X)              \
  TREVNA_PROFIT_SERIES(X) TREVNA_STATEMENTS_SERIES(X)

#define TREVNA_RECORD_SCALARS(X)                                                             \
  X(stor_eq_hours) X(p_over) X(p_mkt) X(tax_gross) X(stor_cap) X(stor_mwh)                   \
  X(dep_rate) X(amort_rate) X(salvage_value)                                                 \
  X(debt) X(wc_loan) X(equity)                                                               \
  X(loss_pool)                                                                               \
  X(wacc_capm) X(beta_l) X(cost_equity)

#define TREVNA_METRICS(X)                                                                    \
  X(project_irr) X(mirr_project) X(mirr_equity) X(equity_irr) X(project_irr_pretax)          \
  X(project_npv) X(equity_npv) X(project_payback) X(equity_payback)                          \
  X(min_dscr) X(avg_dscr) X(min_icr) X(avg_icr) X(lcoe) X(wacc_capm) X(avg_roe)              \
  X(peak_debt_ratio) X(unit_cost) X(total_revenue) X(total_opex) X(total_dep) X(total_tax)   \
  X(max_bs_error) X(max_cash_error)
// clang-format on
