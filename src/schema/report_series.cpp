#include "schema/report_series.h"

#include <cstddef>

namespace trevna::schema {
namespace {

using engine::kNaN;
using engine::ModelResult;
using engine::Series;

// Below this a denominator counts as zero: the ratio has no value that year.
constexpr double kEps = 1e-9;

std::size_t years(const ModelResult& m) {
  return static_cast<std::size_t>(m.n);
}

// Element i of a record array, 0 where the array is shorter than the grid.
double at(const Series& s, std::size_t i) {
  return i < s.size() ? s[i] : 0.0;
}

// Calls f once per index, in ascending order. cumulative depends on both, because its function
// carries a running sum.
template <typename F>
Series each_year(const ModelResult& m, F f) {
  Series out(years(m));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = f(i);
  return out;
}

Series negated(const ModelResult& m, const Series& s) {
  return each_year(m, [&](std::size_t i) { return -at(s, i); });
}

// The sum is returned after year i is added, so a year counts towards its own total: -100, 30, 40
// gives -100, -70, -30.
Series cumulative(const ModelResult& m, const Series& s) {
  double sum = 0.0;
  return each_year(m, [&](std::size_t i) { return sum += at(s, i); });
}

Series constant(const ModelResult& m, double v) {
  return Series(years(m), v);
}

bool in_construction(const ModelResult& m, std::size_t i) {
  return i < static_cast<std::size_t>(m.t);
}

// The test keeps a zero m.t from becoming a division by zero; the share is then 0.
double per_construction_year(const ModelResult& m, double total) {
  return m.t > 0 ? total / m.t : 0.0;
}

}  // namespace

// The pointer leads into `extra`, so it holds only while that vector lives unchanged. The first
// match wins.
const Series* find_extra(const ExtraSeries& extra, std::string_view name) {
  for (const auto& s : extra)
    if (s.name == name) return &s.values;
  return nullptr;
}

// With 900 of capex, 100 of idc and m.t = 2, indexes 0 and 1 get -500 each and later ones 0.
double capex_invest(const ModelResult& m, int i) {
  return i < m.t ? -per_construction_year(m, m.p.fixed_asset_capex + m.p.idc) : 0.0;
}
double wc_invest(const ModelResult& m, int i) {
  return i == m.t - 1 ? -m.p.working_capital : 0.0;
}
double salvage_rec(const ModelResult& m, int i) {
  return i == m.last ? m.salvage_value : 0.0;
}
double wc_recover(const ModelResult& m, int i) {
  return i == m.last ? m.p.working_capital : 0.0;
}
double equity_in(const ModelResult& m, int i) {
  return -at(m.equity_cf, static_cast<std::size_t>(i));
}
double idc_cap(const ModelResult& m, int i) {
  return i < m.t ? per_construction_year(m, m.p.idc) : 0.0;
}

Series dscr_series(const ModelResult& m) {
  return each_year(m, [&](std::size_t i) {
    const double ds = at(m.debt_service, i);
    return ds > kEps ? at(m.cfads, i) / ds : kNaN;
  });
}

ExtraSeries build_extra(const ModelResult& m) {
  const auto by_index = [&](double (*helper)(const ModelResult&, int)) {
    return each_year(m, [&](std::size_t i) { return helper(m, static_cast<int>(i)); });
  };
  Series interest_total = each_year(m, [&](std::size_t i) { return at(m.interest, i) + at(m.wc_int, i); });
  Series tax_surcharge = each_year(m, [&](std::size_t i) { return at(m.sales_tax, i) + at(m.surtax, i); });
  Series input_vat_ded = each_year(m, [&](std::size_t i) {
    const double v = at(m.input_vat_op, i);
    return v > kEps ? -v : kNaN;
  });
  Series total_cost = each_year(m, [&](std::size_t i) {
    return at(m.opex, i) - at(m.input_vat_op, i) + at(m.dep, i) + at(m.amort, i) + interest_total[i];
  });
  Series icr = each_year(
      m, [&](std::size_t i) { return interest_total[i] > kEps ? at(m.ebit, i) / interest_total[i] : kNaN; });
  Series other_asset = each_year(m, [&](std::size_t i) {
    return in_construction(m, i) ? -per_construction_year(m, m.p.other_asset_base) : 0.0;
  });
  // Sources and uses of funds. The equity and both loans fund the whole
  // total investment, interest during construction included, so the
  // capitalised interest is a use, not a source. Equity comes in evenly over
  // the construction years while the working capital is spent in the last
  // one: what a year raises beyond its uses is held for a later year.
  Series fund_total =
      each_year(m, [&](std::size_t i) { return at(m.draw, i) + at(m.wc_draw, i) - at(m.equity_cf, i); });
  Series use_capex = each_year(m, [&](std::size_t i) {
    return in_construction(m, i) ? per_construction_year(m, m.p.cf_initial_capex) : 0.0;
  });
  Series use_wc = each_year(m, [&](std::size_t i) { return -wc_invest(m, static_cast<int>(i)); });
  Series held = each_year(m, [&](std::size_t i) {
    return fund_total[i] - use_capex[i] - idc_cap(m, static_cast<int>(i)) - use_wc[i];
  });
  Series dsra_delta = each_year(m, [&](std::size_t i) { return at(m.dsra_rel, i) - at(m.dsra_fund, i); });
  Series tax_surcharge_cf = negated(m, tax_surcharge);

  ExtraSeries out;
  out.reserve(30);
  out.push_back({"interest_total", interest_total});
  out.push_back({"tax_surcharge", std::move(tax_surcharge)});
  out.push_back({"input_vat_ded", std::move(input_vat_ded)});
  out.push_back({"total_cost", std::move(total_cost)});
  out.push_back({"dscr", dscr_series(m)});
  out.push_back({"icr", std::move(icr)});
  out.push_back({"cum_p", cumulative(m, m.cf_project)});
  out.push_back({"cum_e", cumulative(m, m.cf_equity)});
  out.push_back({"cum_dep", cumulative(m, m.dep)});
  out.push_back({"cum_amort", cumulative(m, m.amort)});
  out.push_back({"dsra_delta", std::move(dsra_delta)});
  out.push_back({"tax_project", negated(m, m.tax_unlev)});
  out.push_back({"_other_asset", std::move(other_asset)});
  out.push_back({"opex_cf", negated(m, m.opex_ex_vat)});
  out.push_back({"tax_surcharge_cf", std::move(tax_surcharge_cf)});
  out.push_back({"local_levy_cf", negated(m, m.local_levy)});
  out.push_back({"principal_cf", negated(m, m.principal)});
  out.push_back({"wc_repay_cf", negated(m, m.wc_repay)});
  out.push_back({"withholding_cf", negated(m, m.withholding)});
  out.push_back({"_use_capex", std::move(use_capex)});
  out.push_back({"_use_wc", std::move(use_wc)});
  out.push_back({"_funds_held", std::move(held)});
  out.push_back({"use_total", fund_total});
  out.push_back({"fund_total", std::move(fund_total)});
  out.push_back({"_capex", by_index(capex_invest)});
  out.push_back({"_wc", by_index(wc_invest)});
  out.push_back({"_salvage", by_index(salvage_rec)});
  out.push_back({"_wcrec", by_index(wc_recover)});
  out.push_back({"_equityin", by_index(equity_in)});
  out.push_back({"_idc", by_index(idc_cap)});
  out.push_back({"dep_base", constant(m, m.p.dep_base)});
  out.push_back({"other_asset_base", constant(m, m.p.other_asset_base)});
  out.push_back({"dep_rate", constant(m, m.dep_rate)});
  out.push_back({"amort_rate", constant(m, m.amort_rate)});
  return out;
}

}  // namespace trevna::schema
