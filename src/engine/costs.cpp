// Depreciation, amortisation and operating cost items; then the VAT account (vat.cpp).
#include <algorithm>
#include <cmath>

#include "engine/stages.h"
#include "engine/units.h"

namespace trevna::engine::detail {

// Builds the yearly cost series in two passes: the first settles depreciation, amortisation and
// book value over the whole grid, the second prices each operating year's cost items and sums them
// into opex. The second pass reads nbv for maintenance, so the first must be complete; settle_vat
// runs once every year is filled.
void run_costs(ModelResult& m) {
  const Params& p = m.p;
  const int n = m.n;
  const int a = m.a;
  const double kw_dc = p.cap_dc_mw * kKwPerMw;
  const double kw_units = kw_dc / kWan;  // turns 元/kW into 万元

  reset_series(m, Stage::Costs);

  // Depreciation and amortisation.
  m.dep_rate = p.dep_life == 0 ? 0.0 : (1.0 - p.salvage_rate) / p.dep_life;
  m.amort_rate = p.other_asset_life == 0 ? 0.0 : 1.0 / p.other_asset_life;
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<size_t>(i);
    const int k = m.k[u];
    if (m.is_op[u] && k <= p.dep_life) m.dep[u] = p.dep_base * m.dep_rate;
    if (m.is_op[u] && k <= p.other_asset_life) m.amort[u] = p.other_asset_base * m.amort_rate;
    m.nbv[u] = i == 0 ? p.dep_base : m.nbv[u - 1] - m.dep[u];
  }
  // The book value left at the last year. With dep_base 1000, salvage 5% and a 20-year life the
  // rate is 0.0475, so 25 operating years leave 50, but 10 leave 525.
  m.salvage_value = m.nbv[static_cast<size_t>(m.last)];

  const bool in_house = p.om_mode == 1;
  const bool cost_unit_rates = p.cost_method == 1;
  const double storage_mwh = p.cap_ac_mw * p.storage_ratio * p.storage_duration;
  const double storage_heads =
      in_house ? p.storage_staff_per_100mwh * storage_mwh / 100.0
               : p.storage_outsource_per_100mw * p.cap_ac_mw * p.storage_ratio * p.storage_efficiency / 100.0;
  // Headcount is rounded up to whole people before pay is applied: 2.4 heads are paid as 3.
  const double stor_payroll = std::ceil(storage_heads) * p.avg_salary * (1.0 + p.benefits_ratio);
  // One entry more than the operating years, because the unit-rate branch indexes with k itself,
  // up to a, while the other items use k - 1.
  const Series escalation = growth_factors(p.cpi, m.a + 1);  // (1 + cpi)^j
  const bool has_blocks = p.om_block_rates.has_value() && !p.om_block_rates->empty();

  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<size_t>(i);
    const int k = m.k[u];
    m.ins_rate[u] = k <= 5    ? p.insurance_rate
                    : k <= 10 ? p.ins_rate2
                    : k <= 15 ? p.ins_rate3
                    : k <= 20 ? p.ins_rate4
                              : p.ins_rate5;
    // Skipping here also protects the next line: k is 0 outside operation, and k - 1 would index
    // before the array. ins_rate is filled for every year regardless.
    if (!m.is_op[u]) continue;

    const double esc = escalation[static_cast<size_t>(k - 1)];
    const bool warranty = k <= p.warranty_years;
    auto pick = [warranty](double in, double out) { return warranty ? in : out; };

    const double mat_rate =
        in_house ? pick(p.om_self_mat_in, p.om_self_mat_out) : pick(p.om_out_mat_in, p.om_out_mat_out);
    const double rep_rate =
        in_house ? pick(p.om_self_rep_in, p.om_self_rep_out) : pick(p.om_out_rep_in, p.om_out_rep_out);
    const double fee_rate = in_house ? pick(p.om_self_other_in, p.om_self_other_out)
                                     : pick(p.om_out_other_in, p.om_out_other_out);
    const double stor_mat = in_house ? pick(p.storage_self_mat_in, p.storage_self_mat_out)
                                     : pick(p.storage_out_mat_in, p.storage_out_mat_out);
    const double stor_rep = in_house ? pick(p.storage_self_rep_in, p.storage_self_rep_out)
                                     : pick(p.storage_out_rep_in, p.storage_out_rep_out);
    const double stor_fee = in_house ? pick(p.storage_self_other_in, p.storage_self_other_out)
                                     : pick(p.storage_out_other_in, p.storage_out_other_out);

    m.payroll[u] = p.payroll;
    if (cost_unit_rates) {
      // Unit rates already carry one step of cpi in operating year 1: at 2%, year 3 uses 1.02^3
      // here but 1.02^2 through esc.
      const double esc1 = escalation[static_cast<size_t>(k)];
      m.maint[u] = rep_rate * kw_units * esc1;
      m.material[u] = mat_rate * kw_units * esc1;
      if (p.om_mode == 2) m.maint[u] += p.om_out_annual * kw_units * esc1;
    } else {
      m.material[u] = mat_rate * kw_units * esc;
      double share;
      if (has_blocks) {
        const auto& blocks = *p.om_block_rates;
        // Five-year blocks, the last one repeating: years 1 to 5 take block 0, year 6 takes block
        // 1, and year 23 would take block 4 but gets block 2 from a list of three.
        const size_t idx = std::min(static_cast<size_t>((std::max(k, 1) - 1) / 5), blocks.size() - 1);
        share = blocks[idx];
      } else if (in_house) {
        share = pick(p.self_rep_rate_in, p.self_rep_rate_out);
      } else {
        share = pick(p.out_rep_rate_in, p.out_rep_rate_out);
      }
      m.maint[u] = m.nbv[u] * share;
    }
    // derive has already put one cpi step into other_y1, so year k carries (1 + cpi)^k in total.
    m.other[u] = p.other_y1 * esc;
    m.other_fee[u] = p.cost_method != 2 ? fee_rate * kw_units * esc : 0.0;
    m.sea_fee[u] = p.plant_type == 2 ? p.sea_area_fee : 0.0;
    m.insurance[u] = p.insurance_method == 1 ? p.insurance_base * p.insurance_fixed_rate
                                             : p.insurance_base * m.ins_rate[u];
    m.land[u] = p.land_rent + p.land_comp_annual + p.land_tax;
    m.property_tax[u] = p.property_tax_base * p.property_tax_rate;
    m.storage_opex[u] = p.storage_opex;
    m.stor_payroll[u] = stor_payroll;
    m.stor_detail[u] = (stor_mat + stor_rep) * storage_mwh / kWan;
    m.stor_other[u] =
        p.cost_method != 2 ? stor_fee * p.storage_ratio * p.cap_ac_mw / kMwYuanPerKwPerWan : 0.0;
    if (k == a) m.decomm[u] = p.decomm_ratio * p.fixed_asset_capex;

    // This method leaves just the storage items in opex; the zeroing has to come before the sum
    // below.
    if (p.cost_method == 3) {
      for (Series* s : {&m.payroll, &m.maint, &m.material, &m.other, &m.other_fee, &m.insurance, &m.land,
                        &m.property_tax, &m.sea_fee, &m.decomm})
        (*s)[u] = 0.0;
    }

    // Opex is a flat share of total investment here, and the items, storage included, are cleared
    // because they do not add up to it. A new cost item belongs in this list as well as in the
    // sum.
    if (p.om_cost_mode == 1) {
      m.opex[u] = p.total_investment * p.om_cost_pct;
      for (Series* s :
           {&m.payroll, &m.stor_payroll, &m.maint, &m.material, &m.other, &m.other_fee, &m.insurance, &m.land,
            &m.property_tax, &m.storage_opex, &m.stor_detail, &m.stor_other, &m.sea_fee, &m.decomm})
        (*s)[u] = 0.0;
    } else {
      m.opex[u] = m.payroll[u] + m.stor_payroll[u] + m.maint[u] + m.material[u] + m.other[u] +
                  m.other_fee[u] + m.insurance[u] + m.land[u] + m.property_tax[u] + m.storage_opex[u] +
                  m.stor_detail[u] + m.stor_other[u] + m.sea_fee[u] + m.decomm[u];
    }
  }

  settle_vat(m);
}

}  // namespace trevna::engine::detail
