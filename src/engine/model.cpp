#include "engine/model.h"

#include <cmath>
#include <string>

#include "base/errors.h"
#include "engine/finance.h"
#include "engine/stages.h"

namespace trevna::engine {
namespace {

// Ratios whose not-a-number marks a year without an answer (no equity, no assets).
bool may_lack_answer(std::string_view name) {
  return name == "roe_series" || name == "gear_series";
}

// A run whose arrays or scalars hold an infinite or not-a-number amount has no
// usable answer: report it as an input error naming the first such entry.
void check_finite(const ModelResult& m) {
  auto fail = [](std::string_view name) {
    throw InputError("ValueError", "计算结果出现非有限数值：" + std::string(name), "non_finite",
                     Json{{"name", name}});
  };
#define TREVNA_CHECK_SERIES(name) \
  if (!may_lack_answer(#name))    \
    for (double v : m.name)       \
      if (!std::isfinite(v)) fail(#name);
  TREVNA_RECORD_SERIES(TREVNA_CHECK_SERIES)
#undef TREVNA_CHECK_SERIES
#define TREVNA_CHECK_SCALAR(name) \
  if (!std::isfinite(m.name)) fail(#name);
  TREVNA_RECORD_SCALARS(TREVNA_CHECK_SCALAR)
#undef TREVNA_CHECK_SCALAR
}

}  // namespace

namespace detail {

void reset_series(ModelResult& m, Stage stage) {
  const auto n = static_cast<size_t>(m.n);
#define TREVNA_RESET_SERIES(name) m.name.assign(n, 0.0);
  switch (stage) {
    case Stage::Generation:
      TREVNA_GENERATION_SERIES(TREVNA_RESET_SERIES) break;
    case Stage::Costs:
      TREVNA_COSTS_SERIES(TREVNA_RESET_SERIES) break;
    case Stage::Financing:
      TREVNA_FINANCING_SERIES(TREVNA_RESET_SERIES) break;
    case Stage::Profit:
      TREVNA_PROFIT_SERIES(TREVNA_RESET_SERIES) break;
    case Stage::Statements:
      TREVNA_STATEMENTS_SERIES(TREVNA_RESET_SERIES) break;
  }
#undef TREVNA_RESET_SERIES
}

}  // namespace detail

namespace {

// Rounds of the gearing loop of a sculpted loan; each moves the gearing by the
// change of the interest during construction it causes, a few percent of the
// last move, so real cases settle in three or four.
constexpr int kMaxGearingRounds = 50;
constexpr double kGearingTolerance = 1e-12;

// A sculpted loan, and the interest during construction and cost of capital
// that follow it. The loan is sized from the cash flow; its share of the debt
// base is the gearing on which the interest during construction (hence the
// investment and the debt base) and the WACC weights depend. Starting from the
// debt ratio, each round re-derives with the gearing of the loan just sized
// and sizes again, until the gearing no longer moves. Under the gearing cap
// the loan is the cap and the gearing the debt ratio: one round.
void size_sculpted(ModelResult& m) {
  Params& p = m.p;
  detail::sculpt_debt(m);
  for (int round = 0; round < kMaxGearingRounds; ++round) {
    const double gearing = p.debt_base_amt > 0.0 ? m.debt / p.debt_base_amt : 0.0;
    if (std::abs(gearing - p.debt_gearing) <= kGearingTolerance) break;
    derive(p, gearing);
    check_derived(p);
    detail::run_costs(m);
    detail::run_financing(m);
    detail::run_profit(m);
    detail::sculpt_debt(m);
  }
}

}  // namespace

ModelResult compute(const Json& overrides) {
  return compute(params_with(overrides));
}

ModelResult compute(Params p) {
  ModelResult m;
  m.p = std::move(p);
  compute_into(m);
  return m;
}

void compute_into(ModelResult& m) {
  Params& p = m.p;
  check_domain(p);
  derive(p);
  check_derived(p);

  // Every stage sizes its own arrays; the scalars, metrics and sculpting
  // outcome of an earlier run must not leak into this one.
#define TREVNA_RESET_SCALAR(name) m.name = 0.0;
  TREVNA_RECORD_SCALARS(TREVNA_RESET_SCALAR)
#undef TREVNA_RESET_SCALAR
  m.metrics = Metrics{};
  m.sculpting = Sculpting{};
  m.t = p.construct_period;
  m.a = p.oper_period;
  m.n = m.t + m.a;
  m.last = m.n - 1;
  m.ytot = m.n;
  Timeline tl{std::move(m.yr), std::move(m.is_constr), std::move(m.is_op), std::move(m.k)};
  fill_timeline(tl, p, m.n, m.a);
  m.yr = std::move(tl.yr);
  m.is_constr = std::move(tl.is_constr);
  m.is_op = std::move(tl.is_op);
  m.k = std::move(tl.k);

  detail::run_generation(m);
  detail::run_costs(m);
  detail::run_financing(m);
  detail::run_profit(m);
  if (m.p.repay_method == kRepaySculpted) size_sculpted(m);
  detail::run_statements(m);
  check_finite(m);
}

}  // namespace trevna::engine
