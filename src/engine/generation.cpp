// Generation and revenue: the four hour buckets, sold energy, prices, revenue
// lines and the output taxes that depend on revenue.
#include <algorithm>

#include "engine/model.h"
#include "engine/stages.h"
#include "engine/units.h"

namespace trevna::engine {

// The guarantee discount cuts the net price but not the subsidy, and it ends together with the
// subsidy. With a benchmark of 0.40, fees of 0.03 and 0.02, a discount of 0.1 and a subsidy of
// 0.05, the tariff is 0.35 × 0.9 + 0.05 = 0.365 in subsidy years and 0.35 afterwards.
double guaranteed_tariff(const Params& p, bool in_subsidy) {
  const double net_ppa = p.benchmark_tariff - p.grid_fee - p.ancillary_fee;
  return in_subsidy ? net_ppa * (1.0 - p.guarantee_discount) + p.subsidy_price : net_ppa;
}

namespace detail {

void run_generation(ModelResult& m) {
  const Params& p = m.p;
  const int n = m.n;
  const double h1 = p.op_hours_y1;
  const double loss = 1.0 - p.line_loss;
  const double kw_dc = p.cap_dc_mw * kKwPerMw;
  const double kw_ac = p.cap_ac_mw * kKwPerMw;

  const double storage_eq = p.storage_ratio * p.storage_days * p.storage_duration;
  const double storage_on = p.storage_rev_on == 1 ? storage_eq : 0.0;
  const double market = p.market_trade_hours;
  const double excess = p.overgen_hours;
  // Guaranteed hours are what the other buckets leave of the first-year hours: 1500 − 120 storage
  // − 400 market − 100 excess = 880. If the others take more than h1, the floor keeps this bucket
  // at zero.
  const double base = std::max(0.0, h1 - storage_on - market - excess);
  m.stor_eq_hours = storage_eq;

  const bool incl_tax = p.tariff_incl_tax != 0;
  m.tax_gross = incl_tax ? 1.0 + p.vat_rate + p.sales_tax_rate : 1.0;
  const double gross = m.tax_gross;
  auto px = [&](double x) { return incl_tax ? x / gross : x; };

  const double p_guar_in = px(guaranteed_tariff(p, true));
  const double p_guar_after = px(guaranteed_tariff(p, false));
  m.p_over = px(p.overgen_price);
  m.p_mkt = px(p.market_price);
  const double subsidy_unit = px(p.subsidy_price);

  m.stor_cap = p.cap_dc_mw * p.storage_ratio * p.storage_avail;
  m.stor_mwh = p.cap_ac_mw * p.storage_ratio * p.storage_efficiency * p.storage_duration;

  reset_series(m, Stage::Generation);

  const double lease_kwh = kw_ac * p.storage_ratio * p.storage_duration / kWan;
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<size_t>(i);
    const int k = m.k[u];
    const bool in_subsidy = k <= p.subsidy_years;
    // Set before the skip below, so years outside operation carry a price too; their k of 0 falls
    // within any subsidy_years of 0 or more.
    m.p_guar[u] = in_subsidy ? p_guar_in : p_guar_after;
    if (!m.is_op[u]) continue;

    // Plant hours fall by a one-off haircut from year 2 and linearly from year 3.
    const double plant =
        k == 1 ? base : base * (1.0 - p.first_year_haircut) - p.annual_degradation * base * (k - 2);
    // Declines like the plant hours. The yearly loss is taken from the first-year figure, not
    // compounded: with 1000, a haircut of 0.02 and a degradation of 0.004, years 1 to 3 give 1000,
    // 980 and 976.
    m.stor_energy[u] =
        k == 1 ? m.stor_cap
               : m.stor_cap * (1.0 - p.first_year_haircut) - p.annual_degradation * m.stor_cap * (k - 2);
    m.hours[u] = plant + storage_on + market + excess;
    m.h_guar[u] = plant * loss;
    m.h_mkt[u] = market * loss;
    m.h_over[u] = excess * loss;
    m.h_storage[u] = storage_on * loss;
    m.h_plant[u] = m.h_guar[u] + m.h_mkt[u] + m.h_over[u];
    m.gen_guar[u] = m.h_guar[u] * kw_dc / kWan;
    m.gen_mkt[u] = m.h_mkt[u] * kw_dc / kWan;
    m.gen_over[u] = m.h_over[u] * kw_dc / kWan;
    m.gen_storage[u] = m.h_storage[u] * kw_ac / kWan;
    m.gen_plant[u] = m.gen_guar[u] + m.gen_mkt[u] + m.gen_over[u];
    m.gen[u] = m.gen_plant[u] + m.gen_storage[u];

    // Without a price of its own, storage energy sells at the guaranteed tariff, already converted
    // by px. With one, that price lasts for the subsidy years and the benchmark tariff, before
    // fees, replaces it.
    double storage_price = m.p_guar[u];
    if (p.storage_elec_price > 0.0)
      storage_price = in_subsidy ? px(p.storage_elec_price) : px(p.benchmark_tariff);

    m.rev_guaranteed[u] = m.gen_guar[u] * m.p_guar[u];
    m.rev_subsidy[u] = in_subsidy ? m.gen_guar[u] * subsidy_unit : 0.0;
    m.rev_market[u] = m.gen_mkt[u] * m.p_mkt;
    m.rev_overgen[u] = m.gen_over[u] * m.p_over;
    m.rev_storage_gen[u] = m.gen_storage[u] * storage_price;
    m.gen_lease[u] = lease_kwh;
    m.rev_storage_lease[u] = lease_kwh * p.storage_lease_price;
    m.rev_storage[u] = m.rev_storage_gen[u] + m.rev_storage_lease[u];
    // rev_subsidy is left out because p_guar already contains the subsidy in subsidy years; adding
    // it would count it twice.
    m.revenue[u] = m.rev_guaranteed[u] + m.rev_overgen[u] + m.rev_market[u] + m.rev_storage_gen[u] +
                   m.rev_storage_lease[u];

    m.output_vat[u] = output_vat(p, m.revenue[u], k);
    m.sales_tax[u] =
        (p.tariff_incl_tax == 1 && k > p.sales_tax_exempt_years) ? m.revenue[u] * p.sales_tax_rate : 0.0;
    m.local_levy[u] = p.local_levy_mode == 1 ? p.local_levy_amount : m.revenue[u] * p.local_levy_rate;
    m.revenue_incl[u] = m.revenue[u] + m.output_vat[u] + m.sales_tax[u];
  }
}

}  // namespace detail
}  // namespace trevna::engine
