// Profit, income tax with holidays and loss carry-forward, distribution, cell
// replacements, and the project and equity cash flows.
#include <algorithm>
#include <cmath>

#include "engine/stages.h"

namespace trevna::engine::detail {
namespace {

double income_tax_rate(const Params& p, int k) {
  if (p.tax_holiday_mode == 1) return p.tax_rate * holiday_share(k);
  return k <= p.tax_preference_years ? 0.0 : p.tax_rate;
}

}  // namespace

void run_profit(ModelResult& m) {
  Params& p = m.p;
  const int n = m.n;
  const int t = m.t;
  const int a = m.a;

  reset_series(m, Stage::Profit);

  double pool = 0.0;
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<size_t>(i);
    m.ebitda[u] = m.revenue[u] - m.opex_ex_vat[u] - m.sales_tax[u] - m.local_levy[u] - m.surtax[u];
    m.ebit[u] = m.ebitda[u] - m.dep[u] - m.amort[u];
    m.ebt[u] = m.ebit[u] - m.interest[u] - m.wc_int[u];

    // Losses are carried forward without limit and used by the full profit of
    // a year, tax-free years included.
    m.loss_open[u] = pool;
    if (m.is_op[u]) {
      const double rate = income_tax_rate(p, m.k[u]);
      if (m.ebt[u] < 0.0) {
        pool += -m.ebt[u];
      } else {
        const double use = std::min(pool, m.ebt[u]);
        pool -= use;
        m.loss_used[u] = use;
        m.taxable[u] = m.ebt[u] - use;
        m.tax[u] = m.taxable[u] * rate;
      }
      m.tax_unlev[u] = std::max(m.ebit[u], 0.0) * rate;
    }
    m.loss_close[u] = pool;

    m.ni[u] = m.ebt[u] - m.tax[u];
    m.reserve[u] = m.ni[u] > 0.0 ? m.ni[u] * p.reserve_rate : 0.0;
    m.withholding[u] = std::max(m.ni[u] - m.reserve[u], 0.0) * p.withholding_rate;
    m.distributable[u] = m.ni[u] - m.reserve[u] - m.withholding[u];
    m.re[u] = i == 0 ? 0.0 : m.re[u - 1] + m.distributable[u];
    m.wht_unlev[u] = std::max(m.ebit[u] - m.tax_unlev[u], 0.0) * p.withholding_rate;
    m.cfads[u] = m.ebitda[u] - m.tax[u] - m.withholding[u];
  }
  m.loss_pool = pool;

  // Cell replacements: the j-th falls in operating year round(j * life), halves
  // to even; those beyond the operating period are dropped.
  const double life = p.storage_hours == 0.0 ? 0.0 : p.storage_usable_hours / p.storage_hours;
  if (p.storage_duration != 0.0 && life > 0.0) {
    const double count = std::trunc(p.stor_replace_count);
    for (double j = 1.0; j <= count; j += 1.0) {
      const double r = std::nearbyint(j * life);  // default rounding mode: ties to even
      if (r > a) break;                           // later replacements fall even further out
      if (r >= 1.0) m.repl_cf[static_cast<size_t>(t + static_cast<int>(r) - 1)] -= p.stor_replace_unit;
    }
  }
  p.stor_replace_pv = -present_value(growth_factors(p.discount_rate, n), m.repl_cf);
  p.storage_invest = p.storage_initial_invest + p.stor_replace_pv;

  const auto wc_year = static_cast<size_t>(t - 1);
  const auto last = static_cast<size_t>(m.last);
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<size_t>(i);
    if (m.is_constr[u]) {
      m.cf_project[u] = -(p.cf_initial_capex + p.idc) / t;
      m.cf_equity[u] = -m.equity / t;
      m.capex_cf[u] = -p.cf_initial_capex / t;
      m.equity_cf[u] = -m.equity / t;
    } else if (m.is_op[u]) {
      m.cf_project[u] = m.ebit[u] - m.tax_unlev[u] + m.dep[u] + m.amort[u] + m.vat_cash_net[u] + m.repl_cf[u];
      m.cf_equity[u] = m.ni[u] - m.withholding[u] + m.dep[u] + m.amort[u] - m.principal[u] - m.wc_repay[u] -
                       m.dsra_fund[u] + m.dsra_rel[u] + m.vat_cash_net[u] + m.repl_cf[u];
    }
  }
  m.cf_project[wc_year] -= p.working_capital;
  m.cf_project[last] += p.working_capital + m.salvage_value;
  m.cf_equity[last] += p.working_capital + m.salvage_value;
}

}  // namespace trevna::engine::detail
