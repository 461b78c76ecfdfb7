// Shared by the engine's stage tests: a model run from override text, and a
// bare record for driving one stage directly.
#pragma once

#include "base/json.h"
#include "engine/finance.h"
#include "engine/model.h"

namespace trevna::engine::testing {

inline ModelResult run(const char* overrides = "{}") {
  return compute(Json::parse(overrides));
}

// A bare record of n years with one construction year, for driving a stage directly.
inline ModelResult bare(int n) {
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

}  // namespace trevna::engine::testing
