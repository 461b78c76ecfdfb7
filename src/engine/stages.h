// The stages of a model run, in order. Each fills its part of the record from
// the parameter set and the stages before it. Internal to the engine.
#pragma once

#include <span>

#include "engine/model.h"

namespace trevna::engine::detail {

// The stages in the order they run; each fills one group of the record's
// arrays (engine/record_list.h).
enum class Stage { Generation, Costs, Financing, Profit, Statements };

// Sets every array of the stage's group to n years of zeros. Each stage starts
// with it, so a stage run again (sculpting reruns the profit stage) starts clean
// and no array of the record is left unsized.
void reset_series(ModelResult& m, Stage stage);

// (1 + rate)^i for i = 0 .. count - 1, each by std::pow, so that sums over
// these factors equal npv() and mirr() term by term while a run computes each
// power once.
Series growth_factors(double rate, int count);
// sum of cfs[i] / factors[i]: npv(rate, cfs) for factors of that rate.
double present_value(const Series& factors, std::span<const double> cfs);
// mirr(cfs, rate, rate) for factors of that rate.
double mirr_same_rate(const Series& factors, std::span<const double> cfs);

// The 3+3 holiday (tax_holiday_mode 1) as the share of the full rate due in
// operating year k: none in years 1-3, half in years 4-6, all after. It
// relieves income tax and VAT alike.
inline double holiday_share(int k) {
  return k <= 3 ? 0.0 : (k <= 6 ? 0.5 : 1.0);
}

// VAT (vat.cpp).
// The VAT contained in a tax-inclusive amount at `rate`.
double vat_contained(double amount, double rate);
// VAT relief factor of operating year k (shared by output and input VAT).
double relief_factor(const Params& p, int k);
// Output VAT on a year's revenue (none when prices are given without tax).
double output_vat(const Params& p, double revenue, int k);
// The VAT account from operating cost and output VAT: input VAT, the carried
// credit, VAT payable, surcharges and the VAT lines of the cash flow.
void settle_vat(ModelResult& m);

void run_generation(ModelResult& m);  // hours, energy, prices, revenue, output taxes
void run_costs(ModelResult& m);       // depreciation, amortisation, operating cost, VAT account
void run_financing(ModelResult& m);   // senior loan, working-capital loan, reserve account
void run_profit(ModelResult& m);      // profit, income tax, distribution, replacements, cash flows
void sculpt_debt(ModelResult& m);  // repayment method 3: loan and schedule from the CFADS, to a fixed point
void run_statements(ModelResult& m);  // balance sheet, cash-flow statement, CAPM, metrics

}  // namespace trevna::engine::detail
