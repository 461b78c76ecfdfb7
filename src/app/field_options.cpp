#include "app/field_options.h"

#include <algorithm>
#include <string>
#include <vector>

#include "app/numbers.h"
#include "schema/format.h"
#include "wacc/live_data.h"
#include "wacc/reference_data.h"

namespace trevna::app {
namespace {

const Json& member_object(const Json& record, std::string_view key) {
  static const Json empty = Json::object();
  if (!record.is_object()) return empty;
  auto it = record.find(key);
  return (it != record.end() && it->is_object()) ? *it : empty;
}

double member_number(const Json& record, std::string_view key) {
  if (!record.is_object()) return 0.0;
  auto it = record.find(key);
  return (it != record.end() && it->is_number()) ? it->get<double>() : 0.0;
}

// A percentage with three decimals.
std::string pct3(double percent) {
  return schema::fmt_fixed(percent, 3, false);
}

Json option(std::string v, std::string t, std::string t_en, std::string name, std::string name_en,
            std::string code, double percent) {
  return {{"v", std::move(v)},
          {"t", std::move(t)},
          {"t_en", std::move(t_en)},
          {"name", std::move(name)},
          {"name_en", std::move(name_en)},
          {"code", std::move(code)},
          {"rate", round_to(percent, 3)}};
}

}  // namespace

Json ccy_options(const Json& live, std::string_view country) {
  const double rf_usd = member_number(live, "rf_usd") * 100.0;
  const double rf_cny = member_number(live, "rf_cny") * 100.0;
  Json out = Json::array();
  out.push_back(option("CNY", "人民币 RMB（10Y " + pct3(rf_cny) + "%）",
                       "Chinese Yuan（10Y " + pct3(rf_cny) + "%）", "人民币", "Chinese Yuan", "RMB", rf_cny));
  out.push_back(option("USD", "美元 USD（10Y " + pct3(rf_usd) + "%）",
                       "US Dollar（10Y " + pct3(rf_usd) + "%）", "美元", "US Dollar", "USD", rf_usd));
  const std::string local(country.empty() ? std::string_view() : wacc::local_ccy_of(country));
  if (!local.empty()) {
    const wacc::LocalCurrency* entry = wacc::find_local_ccy(local);
    const std::string cn = entry ? std::string(entry->cn) : local;
    const std::string en = entry ? std::string(entry->en) : local;
    const double rf = entry ? entry->rf : 0.0;
    out.push_back(option("LOCAL", "本国货币 " + cn + " " + local + "（10Y " + pct3(rf) + "%）",
                         "Local " + en + " " + local + "（10Y " + pct3(rf) + "%）", cn, en, local, rf));
  }
  return out;
}

Json field_option_lists(const Json& live, std::string_view country) {
  const Json& countries = member_object(live, "countries");
  const Json& sectors = member_object(live, "sectors");

  Json country_options = Json::array();
  std::vector<std::string> rest;
  for (auto name : wacc::COUNTRY_PRIORITY)
    if (countries.contains(name)) country_options.push_back({{"v", name}, {"t", wacc::country_label(name)}});
  for (auto it = countries.begin(); it != countries.end(); ++it)
    if (std::find(wacc::COUNTRY_PRIORITY.begin(), wacc::COUNTRY_PRIORITY.end(), it.key()) ==
        wacc::COUNTRY_PRIORITY.end())
      rest.push_back(it.key());
  std::sort(rest.begin(), rest.end());
  for (const auto& name : rest) country_options.push_back({{"v", name}, {"t", wacc::country_label(name)}});

  std::vector<std::pair<std::string, double>> betas;
  for (auto it = sectors.begin(); it != sectors.end(); ++it)
    betas.emplace_back(it.key(), it->is_number() ? it->get<double>() : 0.0);
  std::sort(betas.begin(), betas.end());
  Json sector_options = Json::array();
  for (const auto& [name, beta] : betas)
    sector_options.push_back({{"v", name}, {"t", name + "（βu " + schema::fmt_fixed(beta, 4, false) + "）"}});

  return {{"wacc_country", std::move(country_options)},
          {"wacc_sector", std::move(sector_options)},
          {"wacc_ccy", ccy_options(live, country)},
          {"rd_method",
           Json::array({{{"v", "1"}, {"t", "是（合成评级法）"}, {"t_en", "Yes (synthetic rating)"}},
                        {{"v", "0"}, {"t", "否（投资人指定）"}, {"t_en", "No (investor-specified)"}}})}};
}

}  // namespace trevna::app
