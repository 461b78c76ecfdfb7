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

// VAT relief factor of operating year k (shared by output and input VAT).
double relief_factor(const Params& p, int k);

void run_generation(ModelResult& m);  // hours, energy, prices, revenue, output taxes
void run_costs(ModelResult& m);       // depreciation, amortisation, operating cost, VAT account
void run_financing(ModelResult& m);   // senior loan, working-capital loan, reserve account
void run_profit(ModelResult& m);      // profit, income tax, distribution, replacements, cash flows
void sculpt_debt(ModelResult& m);  // repayment method 3: loan and schedule from the CFADS, to a fixed point
void run_statements(ModelResult& m);  // balance sheet, cash-flow statement, CAPM, metrics

}  // namespace trevna::engine::detail
