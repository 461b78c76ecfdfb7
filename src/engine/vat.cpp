// Value-added tax: the relief years, the VAT contained in tax-inclusive
// amounts, output VAT on revenue, and the VAT account that carries excess
// input VAT forward against output VAT.
#include <algorithm>

#include "engine/stages.h"

namespace trevna::engine::detail {

double vat_contained(double amount, double rate) {
  return amount * rate / (1.0 + rate);
}

double relief_factor(const Params& p, int k) {
  if (k <= 0) return 0.0;
  if (p.tax_holiday_mode == 1) return holiday_share(k);
  return k <= p.vat_exempt_years ? 0.0 : 1.0;
}

double output_vat(const Params& p, double revenue, int k) {
  return p.tariff_incl_tax != 0 ? revenue * p.vat_rate * relief_factor(p, k) : 0.0;
}

void settle_vat(ModelResult& m) {
  const Params& p = m.p;
  // The credit starts with the VAT contained in the EPC prices, grows with
  // excess input VAT and is drawn against output VAT.
  const bool incl_tax = p.tariff_incl_tax != 0;
  double credit = p.input_vat_capex;
  for (int i = 0; i < m.n; ++i) {
    const auto u = static_cast<size_t>(i);
    if (incl_tax) m.input_vat_op[u] = vat_contained(m.opex[u], p.vat_rate) * relief_factor(p, m.k[u]);
    m.vat_credit_open[u] = credit;
    if (m.is_op[u]) {
      const double net = m.output_vat[u] - m.input_vat_op[u];
      if (net <= 0.0) {
        credit -= net;
      } else {
        const double use = std::min(credit, net);
        credit -= use;
        m.vat_credit_used[u] = use;
        m.vat_payable[u] = net - use;
      }
    }
    m.vat_credit_close[u] = credit;
    m.surtax[u] = m.vat_payable[u] * (p.city_constr_tax + p.edu_surcharge);
    m.opex_ex_vat[u] = m.opex[u] - m.input_vat_op[u];
    m.vat_net[u] = m.output_vat[u] - m.vat_payable[u];
    m.vat_cash_net[u] = m.output_vat[u] - m.vat_payable[u] - m.input_vat_op[u];
  }
}

}  // namespace trevna::engine::detail
