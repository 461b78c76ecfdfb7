// Financing: senior loan drawn over construction and repaid from the first
// operating year, the working-capital loan, and the debt-service reserve.
#include <algorithm>
#include <cmath>

#include "engine/finance.h"
#include "engine/stages.h"

namespace trevna::engine::detail {
namespace {

// Rounds of the sculpting loop before it stops unconverged; it contracts by a
// factor near (tax + withholding) × debt rate × tenor / DSCR, far below 1, so
// real cases settle in a handful.
constexpr int kMaxSculptRounds = 100;
constexpr double kSculptTolerance = 1e-9;

// Everything of the senior loan that follows from `debt` and `principal`:
// draws, balances, interest, debt service, equity and the reserve account.
void settle_senior(ModelResult& m) {
  const Params& p = m.p;
  const int n = m.n;
  const int t = m.t;

  m.equity = p.total_investment - m.debt - m.wc_loan;
  std::fill(m.draw.begin(), m.draw.end(), 0.0);
  for (int i = 0; i < t; ++i) m.draw[static_cast<size_t>(i)] = m.debt / t;

  m.opening[0] = m.draw[0];
  // A sculpted loan repaid before its tenor ends leaves the rounding of its
  // repayments as a balance (1e-13 万元): below the loop's tolerance it is
  // zero, so that no interest or debt service is made of it.
  const double dust = p.repay_method == kRepaySculpted ? kSculptTolerance * std::max(1.0, m.debt) : 0.0;
  for (int i = 1; i < n; ++i) {
    const auto u = static_cast<size_t>(i);
    m.opening[u] = m.opening[u - 1] - m.principal[u - 1] + m.draw[u];
    if (std::abs(m.opening[u]) < dust) m.opening[u] = 0.0;
  }
  // Years of repayment inside the grid, written so that no sum of inputs can overflow.
  const int end = t + std::clamp(p.debt_tenor, 0, n - t);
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

  // The reserve holds dsra_months of the next year's debt service, from the
  // first operating year; the last year's target of 0 releases it.
  double prev = 0.0;
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<size_t>(i);
    m.dsra_target[u] = (i >= t && i + 1 < n) ? p.dsra_months / 12.0 * m.debt_service[u + 1] : 0.0;
    const double target = m.dsra_target[u];
    m.dsra_fund[u] = target > prev ? target - prev : 0.0;
    m.dsra_rel[u] = target > prev ? 0.0 : prev - target;
    m.dsra_bal[u] = prev + m.dsra_fund[u] - m.dsra_rel[u];
    prev = m.dsra_bal[u];
  }
}

// One sculpted schedule from the current CFADS: sets `debt` and `principal`.
//
// Year j of the repayment (index t + j) may pay at most c_j = max(CFADS, 0) /
// target. Going backward from a zero balance after the last repayment year,
// the largest balance that can open year j is (c_j + B_{j+1}) / (1 + r); a
// principal that is never negative needs r × B_{j+1} <= c_j, so B_{j+1} is
// first cut to c_j / r where it exceeds that. The opening balance of the first
// year is the present value of the debt service at the debt rate: the loan the
// cash flow carries. Under the gearing cap the whole path is scaled down, so
// every year's DSCR rises by the same factor; along the path each principal is
// B_j − B_{j+1} >= 0 and the balance ends at zero.
void sculpt_schedule(ModelResult& m) {
  const Params& p = m.p;
  const int t = m.t;
  const int years = std::min(p.debt_tenor, m.a);
  const double r = p.debt_rate;

  Series path(static_cast<size_t>(years) + 1, 0.0);  // opening balances, then 0
  for (int j = years - 1; j >= 0; --j) {
    const auto u = static_cast<size_t>(j);
    const double carry = std::max(m.cfads[static_cast<size_t>(t + j)], 0.0) / p.sculpt_dscr;
    if (r > 0.0) path[u + 1] = std::min(path[u + 1], carry / r);
    path[u] = (carry + path[u + 1]) / (1.0 + r);
  }
  // Interest never exceeds what the year may pay, so the path never rises:
  // each step is the least of the balance above and its own bound.
  for (int j = 1; j <= years; ++j) {
    const auto u = static_cast<size_t>(j);
    path[u] = std::min(path[u], path[u - 1]);
  }

  Sculpting& s = m.sculpting;
  s.carried = path[0];
  s.cap = std::max(p.debt_base_amt * p.debt_ratio, 0.0);
  if (!(s.carried > 0.0) || s.cap <= 0.0) {
    m.debt = 0.0;
    s.bound = SculptBound::AllEquity;
  } else if (s.carried > s.cap) {
    m.debt = s.cap;
    s.bound = SculptBound::Gearing;
  } else {
    m.debt = s.carried;
    s.bound = SculptBound::Dscr;
  }
  const double scale = m.debt > 0.0 ? m.debt / s.carried : 0.0;
  std::fill(m.principal.begin(), m.principal.end(), 0.0);
  for (int j = 0; j < years; ++j) {
    const auto u = static_cast<size_t>(j);
    m.principal[static_cast<size_t>(t + j)] = scale * (path[u] - path[u + 1]);
  }
}

}  // namespace

void run_financing(ModelResult& m) {
  const Params& p = m.p;
  const int n = m.n;
  const int t = m.t;

  reset_series(m, Stage::Financing);

  m.wc_loan = p.working_capital * p.wc_loan_ratio;
  // A sculpted loan is sized from the cash flow later (sculpt_debt); the
  // first pass runs without it.
  m.debt = p.repay_method == kRepaySculpted ? 0.0 : p.debt_base_amt * p.debt_ratio;

  if (p.repay_method == kRepayEqualPrincipal) {
    for (int j = 0; j < p.debt_tenor && t + j < n; ++j)
      m.principal[static_cast<size_t>(t + j)] = m.debt / p.debt_tenor;
  } else if (p.repay_method != kRepaySculpted) {
    const double payment = annuity_principal(m.debt, p.debt_rate, p.debt_tenor);
    double balance = m.debt;
    for (int j = 0; j < p.debt_tenor && t + j < n; ++j) {
      const double part = payment - balance * p.debt_rate;
      m.principal[static_cast<size_t>(t + j)] = part;
      balance -= part;
    }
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

  settle_senior(m);
}

// Debt sculpted to the target DSCR. The debt service of a year is its CFADS
// over the target, but the CFADS depends on that debt: senior interest lowers
// profit, hence income and withholding tax, hence raises the CFADS. The loop
// iterates on the senior interest: schedule from the CFADS of the last round,
// run profit and cash flows again, and stop when no year's interest moved by
// more than 1e-9 (relative to the loan, at least 1e-9 万元). It converges
// because a change of interest moves the CFADS by at most (tax rate +
// withholding rate) of it, the debt service by that over the DSCR, and the
// interest back by at most debt rate × tenor of that: a contraction for any
// sensible rates. The first round starts from the all-equity cash flow left by
// run_financing and run_profit.
void sculpt_debt(ModelResult& m) {
  Series previous = m.interest;
  for (int round = 1; round <= kMaxSculptRounds; ++round) {
    sculpt_schedule(m);
    settle_senior(m);
    run_profit(m);
    m.sculpting.iterations = round;
    double moved = 0.0;
    for (size_t i = 0; i < previous.size(); ++i)
      moved = std::max(moved, std::abs(m.interest[i] - previous[i]));
    if (moved <= kSculptTolerance * std::max(1.0, m.debt)) break;
    previous = m.interest;
  }
}

}  // namespace trevna::engine::detail
