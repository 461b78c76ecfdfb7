// The stages of a model run, in order. Each fills its part of the record from
// the parameter set and the stages before it. Internal to the engine.
#pragma once

#include <span>

#include "engine/model.h"

namespace trevna::engine::detail {

inline Series zeros(int n) {
  return Series(static_cast<size_t>(n), 0.0);
}

// (1 + rate)^i for i = 0 .. count - 1, each by std::pow, so that sums over
// these factors equal npv() and mirr() term by term while a run computes each
// power once.
Series growth_factors(double rate, int count);
// sum of cfs[i] / factors[i]: npv(rate, cfs) for factors of that rate.
double present_value(const Series& factors, std::span<const double> cfs);
// mirr(cfs, rate, rate) for factors of that rate.
double mirr_same_rate(const Series& factors, std::span<const double> cfs);

// VAT relief factor of operating year k (shared by output and input VAT).
double relief_factor(const Params& p, int k);

void run_generation(ModelResult& m);  // hours, energy, prices, revenue, output taxes
void run_costs(ModelResult& m);       // depreciation, amortisation, operating cost, VAT account
void run_financing(ModelResult& m);   // senior loan, working-capital loan, reserve account
void run_profit(ModelResult& m);      // profit, income tax, distribution, replacements, cash flows
void sculpt_debt(ModelResult& m);  // repayment method 3: loan and schedule from the CFADS, to a fixed point
void run_statements(ModelResult& m);  // balance sheet, cash-flow statement, CAPM, metrics

}  // namespace trevna::engine::detail
