#include "engine/model.h"

#include "engine/finance.h"
#include "engine/stages.h"

namespace trevna::engine {

ModelResult compute(const Json& overrides) {
  return compute(params_with(overrides));
}

ModelResult compute(Params p) {
  check_domain(p);
  derive(p);
  check_derived(p);

  ModelResult m;
  m.t = p.construct_period;
  m.a = p.oper_period;
  m.n = m.t + m.a;
  m.last = m.n - 1;
  m.ytot = m.n;
  m.p = std::move(p);
  Timeline tl = build_timeline(m.p, m.n, m.a);
  m.yr = std::move(tl.yr);
  m.is_constr = std::move(tl.is_constr);
  m.is_op = std::move(tl.is_op);
  m.k = std::move(tl.k);

  detail::run_generation(m);
  detail::run_costs(m);
  detail::run_financing(m);
  detail::run_profit(m);
  if (m.p.repay_method == kRepaySculpted) detail::sculpt_debt(m);
  detail::run_statements(m);
  return m;
}

}  // namespace trevna::engine
