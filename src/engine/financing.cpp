// Financing: senior loan drawn over construction and repaid from the first
// operating year, the working-capital loan, and the debt-service reserve.
#include <algorithm>

#include "engine/finance.h"
#include "engine/stages.h"

namespace trevna::engine::detail {

void run_financing(ModelResult& m) {
  const Params& p = m.p;
  const int n = m.n;
  const int t = m.t;

  for (Series* s : {&m.draw, &m.opening, &m.principal, &m.interest, &m.closing, &m.debt_service, &m.wc_draw,
                    &m.wc_open, &m.wc_begin, &m.wc_int, &m.wc_repay, &m.dsra_target, &m.dsra_bal, &m.dsra_fund,
                    &m.dsra_rel})
    *s = zeros(n);

  m.debt = p.debt_base_amt * p.debt_ratio;
  m.wc_loan = p.working_capital * p.wc_loan_ratio;
  m.equity = p.total_investment - m.debt - m.wc_loan;

  for (int i = 0; i < t; ++i) m.draw[static_cast<size_t>(i)] = m.debt / t;

  if (p.repay_method == 2) {
    for (int j = 0; j < p.debt_tenor && t + j < n; ++j) m.principal[static_cast<size_t>(t + j)] = m.debt / p.debt_tenor;
  } else {
    const double payment = annuity_principal(m.debt, p.debt_rate, p.debt_tenor);
    double balance = m.debt;
    for (int j = 0; j < p.debt_tenor && t + j < n; ++j) {
      const double part = payment - balance * p.debt_rate;
      m.principal[static_cast<size_t>(t + j)] = part;
      balance -= part;
    }
  }

  m.opening[0] = m.draw[0];
  for (int i = 1; i < n; ++i) {
    const auto u = static_cast<size_t>(i);
    m.opening[u] = m.opening[u - 1] - m.principal[u - 1] + m.draw[u];
  }
  const int end = std::min(t + p.debt_tenor, n);
  for (int i = end; i < n; ++i) {
    m.opening[static_cast<size_t>(i)] = 0.0;
    m.principal[static_cast<size_t>(i)] = 0.0;
  }
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<size_t>(i);
    m.interest[u] = i < t ? 0.0 : m.opening[u] * p.debt_rate;
    m.closing[u] = m.opening[u] - m.principal[u];
    m.debt_service[u] = m.principal[u] + m.interest[u];
  }

  if (m.wc_loan > 0.0) {
    const auto start = static_cast<size_t>(t - 1);
    const auto last = static_cast<size_t>(m.last);
    m.wc_draw[start] = m.wc_loan;
    for (size_t i = start; i < last; ++i) m.wc_open[i] = m.wc_loan;
    for (size_t i = 1; i < static_cast<size_t>(n); ++i) m.wc_begin[i] = m.wc_open[i - 1];
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) m.wc_int[i] = m.wc_begin[i] * p.wc_loan_rate;
    m.wc_repay[last] = m.wc_loan;
  }

  // The reserve holds dsra_months of the next year's debt service, from the
  // first operating year; the last year's target of 0 releases it.
  double prev = 0.0;
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<size_t>(i);
    if (i >= t && i + 1 < n) m.dsra_target[u] = p.dsra_months / 12.0 * m.debt_service[u + 1];
    const double target = m.dsra_target[u];
    if (target > prev) {
      m.dsra_fund[u] = target - prev;
    } else {
      m.dsra_rel[u] = prev - target;
    }
    m.dsra_bal[u] = prev + m.dsra_fund[u] - m.dsra_rel[u];
    prev = m.dsra_bal[u];
  }
}

}  // namespace trevna::engine::detail
