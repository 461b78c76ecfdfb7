// Option lists of the four cost-of-capital selections of the form; they
// depend on the market data and on the chosen country.
#pragma once

#include <string_view>

#include "base/json.h"
#include "schema/json_writer.h"

namespace trevna::app {

// {wacc_country, wacc_sector, wacc_ccy, rd_method} option lists.
void write_field_options(schema::JsonWriter& w, const Json& live, std::string_view country);
Json field_option_lists(const Json& live, std::string_view country);
// The currency options: CNY, USD, and LOCAL when the country has a local currency.
Json ccy_options(const Json& live, std::string_view country);

}  // namespace trevna::app
