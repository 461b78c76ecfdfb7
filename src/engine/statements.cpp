// Balance sheet, cash-flow statement, their check, the CAPM cost of capital
// and the headline metrics.
#include <algorithm>
#include <cmath>

#include "engine/finance.h"
#include "engine/stages.h"
#include "engine/units.h"

namespace trevna::engine::detail {
namespace {

// Both figures start as NaN, so a series with no usable year reports NaN instead of a misleading
// zero.
struct Summary {
  double min = kNaN;
  double mean = kNaN;
};

// Minimum and mean skipping NaN; NaN when nothing is left.
Summary summarize(const Series& values) {
  Summary s;
  double sum = 0.0;
  int count = 0;
  for (double v : values) {
    if (std::isnan(v)) continue;
    // The first kept value seeds the minimum, because std::min with the NaN start as its first
    // argument would stay NaN. Infinities are not skipped: {NaN, 1.2, 1.4} gives 1.2 and 1.3,
    // while one +inf makes the mean infinite.
    s.min = count == 0 ? v : std::min(s.min, v);
    sum += v;
    ++count;
  }
  if (count > 0) s.mean = sum / count;
  return s;
}

double total(const Series& s) {
  double sum = 0.0;
  for (double v : s) sum += v;
  return sum;
}

// Works in three steps whose order matters: a yearly pass assigns balances and flows, one-off
// items are then added to single years, and a second pass accumulates the finished flows into
// cash. Needs t >= 1, as t divides and t - 1 is an index.
void balance_sheet_and_cash_flows(ModelResult& m) {
  const Params& p = m.p;
  const int n = m.n;
  const int t = m.t;
  const auto wc_year = static_cast<size_t>(t - 1);
  const auto last = static_cast<size_t>(m.last);

  reset_series(m, Stage::Statements);

  double amort_run = 0.0;
  double reserve_run = 0.0;
  double cash_run = 0.0;
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<size_t>(i);
    const bool constr = m.is_constr[u] != 0;
    const double share = static_cast<double>(i + 1) / t;  // construction progress

    // Working capital is held from the last construction year to the year
    // before the last, and comes back as cash in the last year.
    if (i >= t - 1 && i < t - 1 + m.a) m.wc[u] = p.working_capital;
    // p.idc raises the asset here and is taken out of cff below, so it never passes through cfi.
    // After construction cip stays zero and the net book values take over.
    if (constr) m.cip[u] = (p.fixed_asset_ex_vat + p.idc + p.other_asset_base) * share;
    m.nbv_bs[u] = constr ? 0.0 : m.nbv[u];
    if (m.is_op[u]) {
      if (m.k[u] <= p.other_asset_life) amort_run += m.amort[u];
      m.amort_bs[u] = p.other_asset_base - amort_run;
    }
    // A credit that is not finite counts as zero, so it cannot spread into total assets.
    const double credit = std::isfinite(m.vat_credit_close[u]) ? m.vat_credit_close[u] : 0.0;
    m.vat_asset[u] = constr ? p.input_vat_capex * share : credit;
    m.debt_bal[u] = constr ? m.debt * share : m.closing[u];
    m.equity_bal[u] = constr ? m.equity * share : m.equity;
    reserve_run += m.reserve[u];
    m.reserve_cum[u] = reserve_run;

    // Cash-flow statement.
    if (constr) {
      // Spending and funding fall in equal parts on the t construction years, matching the
      // balances that grow with share: for t = 2, half is reached in the first year and all in the
      // second.
      m.cfi[u] = -(p.fixed_asset_capex + p.other_asset_base) / t;
      m.cff[u] = m.debt / t + m.equity / t - p.idc / t;
    } else {
      m.cfi[u] = -m.dsra_fund[u] + m.dsra_rel[u];
      m.cff[u] = -m.principal[u];
      // Depreciation and amortisation are added back because they lower profit without moving
      // cash.
      m.cfo[u] = m.ni[u] + m.dep[u] + m.amort[u] - m.withholding[u] + m.vat_cash_net[u];
    }
  }
  // These adjustments must follow the loop above, whose plain assignments would overwrite them,
  // and precede the loop below, which sums them. Book values drop to zero in the last year because
  // the salvage value arrives as cash instead.
  m.wc[last] = 0.0;
  m.nbv_bs[last] = 0.0;
  m.amort_bs[last] = 0.0;
  m.cfi[wc_year] -= p.working_capital;
  m.cfi[last] += m.salvage_value;
  if (m.wc_loan > 0.0) {
    m.cff[wc_year] += m.wc_loan;
    m.cff[last] -= m.wc_loan;
  }
  // Working capital left through cfi in the last construction year and returns through cfo, so it
  // nets to zero over the whole run.
  m.cfo[last] += p.working_capital;

  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<size_t>(i);
    m.assets_fixed[u] = m.cip[u] + m.nbv_bs[u] + m.amort_bs[u] + m.wc[u] + m.dsra_bal[u] + m.vat_asset[u];
    cash_run += m.cfo[u] + m.cfi[u] + m.cff[u];
    m.cash_cf[u] = cash_run;
    m.cash[u] = cash_run;
    m.total_assets[u] = m.cash[u] + m.assets_fixed[u];
    m.total_le[u] = m.debt_bal[u] + m.wc_open[u] + m.equity_bal[u] + m.reserve_cum[u] + m.re[u];
    // Cash is built from the flows, not plugged in to balance, so a gap here reveals a flow
    // without its matching balance.
    m.bs_check[u] = m.total_assets[u] - m.total_le[u];
    m.cash_cf_check[u] = m.cash[u] - m.cash_cf[u];
    // The floor of 1e-9 prevents division by zero and keeps the sign of the ratio that of the
    // profit when equity is used up; the ratio then becomes very large.
    m.roe_series[u] = m.ni[u] / std::max(m.equity + m.reserve_cum[u] + m.re[u], 1e-9);
    m.gear_series[u] = m.total_le[u] > 0.0 ? (m.closing[u] + m.wc_open[u]) / m.total_le[u] : 0.0;
  }
  reconcile_cash(m);
}

// The CAPM figures are derived once, with the parameter set (derive); the
// record carries them as its own scalars.
void cost_of_capital(ModelResult& m) {
  m.beta_l = m.p.beta_l;
  m.cost_equity = m.p.cost_equity;
  m.wacc_capm = m.p.discount_rate;
}

// Must run after the statements and the cost of capital are filled in, since it reads roe_series,
// gear_series, the check series and wacc_capm.
void metrics(ModelResult& m) {
  const Params& p = m.p;
  const double d = p.discount_rate;
  Metrics& mx = m.metrics;

  const Series factors = growth_factors(d, m.n);
  Series pretax(m.cf_project);
  for (size_t i = 0; i < pretax.size(); ++i) pretax[i] += m.tax_unlev[i];
  mx.project_irr = irr(m.cf_project);
  mx.mirr_project = mirr_same_rate(factors, m.cf_project);
  mx.mirr_equity = mirr_same_rate(factors, m.cf_equity);
  mx.equity_irr = irr(m.cf_equity);
  mx.project_irr_pretax = irr(pretax);
  mx.project_npv = present_value(factors, m.cf_project);
  mx.equity_npv = present_value(factors, m.cf_equity);
  mx.project_payback = payback(m.cf_project);
  mx.equity_payback = payback(m.cf_equity);

  // Coverage over the debt window: the repayment years inside the operating period.
  const int window_end = m.t + std::min(p.debt_tenor, m.a);
  Series dscr, icr;
  // With t = 1, a tenor of 15 and 25 operating years, this covers indexes 1 to 15. Years without a
  // ratio are pushed as NaN, which summarize skips.
  for (int i = m.t; i < window_end; ++i) {
    const auto u = static_cast<size_t>(i);
    const double service = m.debt_service[u];
    const double senior_interest = m.debt_service[u] - m.principal[u];
    // A year without debt service has no DSCR when the loan has some (a
    // sculpted loan repaid early); with no loan at all the cover is unbounded.
    if (service == 0.0)
      dscr.push_back(m.debt > 0.0 || m.cfads[u] == 0.0 ? kNaN : std::copysign(kInf, m.cfads[u]));
    else
      dscr.push_back(m.cfads[u] / service);
    icr.push_back(senior_interest > 0.0 ? m.ebit[u] / senior_interest : kNaN);
  }
  const Summary dscr_s = summarize(dscr);
  const Summary icr_s = summarize(icr);
  mx.min_dscr = dscr_s.min;
  mx.avg_dscr = dscr_s.mean;
  mx.min_icr = icr_s.min;
  mx.avg_icr = icr_s.mean;

  mx.lcoe = lcoe_parts(m, d).lcoe_levy;
  mx.wacc_capm = m.wacc_capm;

  double roe_sum = 0.0;
  int roe_years = 0;
  double peak = kNaN;
  for (int i = 0; i < m.n; ++i) {
    const auto u = static_cast<size_t>(i);
    if (m.is_op[u]) {
      roe_sum += m.roe_series[u];
      ++roe_years;
    }
    if (m.total_le[u] > 0.0) {
      // Years without a positive total hold a placeholder ratio of 0.0 and are left out, so the
      // peak stays NaN if no year qualifies.
      const double ratio = m.gear_series[u];
      peak = std::isnan(peak) ? ratio : std::max(peak, ratio);
    }
  }
  mx.avg_roe = roe_years > 0 ? roe_sum / roe_years : kNaN;
  mx.peak_debt_ratio = peak;
  // Investment in 万元 becomes 元 per kW: 40000 for 100 MW is 0.4 per kW, times 10000 gives 4000.
  mx.unit_cost = p.total_investment / (p.cap_dc_mw * kKwPerMw) * kWan;
  mx.total_revenue = total(m.revenue);
  mx.total_opex = total(m.opex);
  mx.total_dep = total(m.dep);
  mx.total_tax = total(m.tax) + total(m.withholding);
  double bs_err = 0.0;
  double cash_err = 0.0;
  for (int i = 0; i < m.n; ++i) {
    const auto u = static_cast<size_t>(i);
    bs_err = std::max(bs_err, std::fabs(m.bs_check[u]));
    cash_err = std::max(cash_err, std::fabs(m.cash_cf_check[u]));
  }
  mx.max_bs_error = bs_err;
  mx.max_cash_error = cash_err;
}

}  // namespace

void run_statements(ModelResult& m) {
  balance_sheet_and_cash_flows(m);
  cost_of_capital(m);
  metrics(m);
}

}  // namespace trevna::engine::detail

namespace trevna::engine {

// Compares cash summed from the flows with the cash the balance sheet implies, total_le less the
// other assets. total_le, assets_fixed and the three flows must be final before the call; its own
// two arrays are resized each time, so it can be repeated.
void reconcile_cash(ModelResult& m) {
  const auto n = static_cast<size_t>(m.n);
  m.cash_change.assign(n, 0.0);
  m.cash_recon.assign(n, 0.0);
  double closing = 0.0;
  for (size_t u = 0; u < n; ++u) {
    m.cash_change[u] = m.cfo[u] + m.cfi[u] + m.cff[u];
    closing += m.cash_change[u];
    m.cash_recon[u] = closing - (m.total_le[u] - m.assets_fixed[u]);
  }
}

LcoeParts lcoe_parts(const ModelResult& m, double rate) {
  const Params& p = m.p;
  // The series below start at operating year t but use the factors from index 0, so the first
  // operating year is undiscounted and the second is divided by 1 + rate.
  const Series factors = detail::growth_factors(rate, m.n);
  const auto first = static_cast<size_t>(m.t);
  const size_t len = static_cast<size_t>(m.n) - first;
  Series fixed(len), levy(len), repl(len), outlays(len), shield(len), energy(len);
  for (size_t j = 0; j < len; ++j) {
    const size_t u = first + j;
    fixed[j] = m.opex[u] + m.sales_tax[u] + m.surtax[u];
    levy[j] = m.local_levy[u];
    // Replacements are negated to count as a positive cost beside the other outlays.
    repl[j] = -m.repl_cf[u];
    outlays[j] = m.opex[u] + m.sales_tax[u] + m.local_levy[u] + m.surtax[u] + repl[j];
    // Depreciation and amortisation lower the cost by the tax they save: 12 at a rate of 25 %
    // gives 3.
    shield[j] = (m.dep[u] + m.amort[u]) * p.tax_rate;
    energy[j] = m.gen[u] / kWan;
  }
  LcoeParts parts;
  parts.pv_fixed = detail::present_value(factors, fixed);
  parts.pv_levy = detail::present_value(factors, levy);
  parts.pv_repl = detail::present_value(factors, repl);
  parts.pv_shield = detail::present_value(factors, shield);
  // The salvage value is discounted as a flow of the last operating year, hence the index one
  // below oper_period.
  parts.pv_salv = m.salvage_value / factors[static_cast<size_t>(p.oper_period - 1)];
  parts.pv_gen = detail::present_value(factors, energy);
  parts.numerator = p.total_investment + parts.pv_fixed + parts.pv_repl - parts.pv_shield - parts.pv_salv;
  // Written as a negation so that NaN is caught along with zero and negative energy. The present
  // values are still returned, with both cost figures left at their defaults.
  if (!(parts.pv_gen > 0.0)) return parts;
  // The division by kWan turns 万元 per 亿kWh into 元/kWh. The outlays with
  // the levy are summed year by year, so the metric is one present value.
  const double pv_outlays = detail::present_value(factors, outlays);
  // The numerator leaves out pv_levy, so this figure is below lcoe_levy by pv_levy / pv_gen /
  // kWan, up to rounding.
  parts.lcoe = parts.numerator / parts.pv_gen / kWan;
  parts.lcoe_levy = (p.total_investment + pv_outlays - parts.pv_shield - parts.pv_salv) / parts.pv_gen / kWan;
  return parts;
}

}  // namespace trevna::engine
