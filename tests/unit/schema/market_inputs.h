// Market inputs as the compute request injects them for Kyrgyzstan (B3) and
// "Green & Renewable Energy" from the embedded data, with D/V 70 % and Tc 10 %.
#pragma once

#include "base/json.h"

namespace trevna::schema::testing {

inline Json kyrgyzstan(Json extra = Json::object()) {
  Json p = {{"wacc_country", "Kyrgyzstan"},
            {"wacc_sector", "Green & Renewable Energy"},
            {"wacc_ccy", "CNY"},
            {"rd_method", 1},
            {"debt_ratio", 0.7},
            {"tax_rate", 0.1},
            {"beta_u", 0.55},
            {"erp", 0.0423},
            {"crp", 0.0841},
            {"country_def_spread", 0.0552},
            {"credit_spread", 0.0275},
            {"risk_free_rate_usd", 0.0524},
            {"risk_free_rate_cny", 0.01679},
            {"risk_free_rate_local", 0.16}};
  p.update(extra);
  return p;
}

}  // namespace trevna::schema::testing
