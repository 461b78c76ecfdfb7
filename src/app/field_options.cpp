/*
 * Builds the option lists of the form's selections by streaming them through a JsonWriter. The
 * full set and the separate currency list share one currency helper, so both offer the same
 * entries. The functions that return a Json value write the text first and parse it back, which
 * leaves a single place that decides the content. Nothing is kept between calls: the lists follow
 * from the live record and the country passed in.
 */
#include "app/field_options.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "app/answers.h"
#include "app/api.h"
#include "app/numbers.h"
#include "engine/units.h"
#include "schema/format.h"
#include "wacc/live_data.h"
#include "wacc/reference_data.h"

namespace trevna::app {
namespace {

// Returns a reference into `record` or to one shared empty object, so a missing or mistyped member
// is looped over as having no entries. The reference must not outlive `record`.
const Json& member_object(const Json& record, std::string_view key) {
  static const Json empty = Json::object();
  if (!record.is_object()) return empty;
  auto it = record.find(key);
  return (it != record.end() && it->is_object()) ? *it : empty;
}

// A percentage with three decimals.
std::string pct3(double percent) {
  return schema::fmt_fixed(percent, 3, false);
}

void write_option(schema::JsonWriter& w, std::string_view v, const std::string& t, const std::string& t_en,
                  std::string_view name, std::string_view name_en, std::string_view code, double percent) {
  w.begin_object();
  w.member("v", v);
  w.member("t", t);
  w.member("t_en", t_en);
  w.member("name", name);
  w.member("name_en", name_en);
  w.member("code", code);
  w.member_number("rate", round_to(percent, 3));
  w.end_object();
}

void write_ccy_options(schema::JsonWriter& w, const Json& live, std::string_view country) {
  // The live record's two yields are scaled by kPercent to percent here; the local currency's
  // entry->rf below is used as it stands.
  const double rf_usd = number_member(live, "rf_usd") * engine::kPercent;
  const double rf_cny = number_member(live, "rf_cny") * engine::kPercent;
  w.begin_array();
  write_option(w, "CNY", "人民币 RMB（10Y " + pct3(rf_cny) + "%）",
               "Chinese Yuan（10Y " + pct3(rf_cny) + "%）", "人民币", "Chinese Yuan", "RMB", rf_cny);
  write_option(w, "USD", "美元 USD（10Y " + pct3(rf_usd) + "%）", "US Dollar（10Y " + pct3(rf_usd) + "%）",
               "美元", "US Dollar", "USD", rf_usd);
  const std::string local(country.empty() ? std::string_view() : wacc::local_ccy_of(country));
  // A currency code without a table entry still gets an option: the code stands in for both names
  // and the rate is 0.
  if (!local.empty()) {
    const wacc::LocalCurrency* entry = wacc::find_local_ccy(local);
    const std::string cn = entry ? std::string(entry->cn) : local;
    const std::string en = entry ? std::string(entry->en) : local;
    const double rf = entry ? entry->rf : 0.0;
    // The value is "LOCAL" whichever currency it is; the actual code goes into `code`, so a change
    // of country keeps the same value.
    write_option(w, "LOCAL", "本国货币 " + cn + " " + local + "（10Y " + pct3(rf) + "%）",
                 "Local " + en + " " + local + "（10Y " + pct3(rf) + "%）", cn, en, local, rf);
  }
  w.end_array();
}

void write_choice(schema::JsonWriter& w, std::string_view v, std::string_view t) {
  w.begin_object();
  w.member("v", v);
  w.member("t", t);
  w.end_object();
}

}  // namespace

Json ccy_options(const Json& live, std::string_view country) {
  return Json::parse(schema::write_json([&](schema::JsonWriter& w) { write_ccy_options(w, live, country); }));
}

Json field_option_lists(const Json& live, std::string_view country) {
  return Json::parse(
      schema::write_json([&](schema::JsonWriter& w) { write_field_options(w, live, country); }));
}

void write_field_options(schema::JsonWriter& w, const Json& live, std::string_view country) {
  const Json& countries = member_object(live, "countries");
  const Json& sectors = member_object(live, "sectors");
  w.begin_object();

  w.key("wacc_country");
  w.begin_array();
  // Priority countries come first, in the order of their table and only when the live record has
  // them; the others follow, sorted by byte value.
  std::vector<std::string> rest;
  for (auto name : wacc::COUNTRY_PRIORITY)
    if (countries.contains(name)) write_choice(w, name, wacc::country_label(name));
  for (auto it = countries.begin(); it != countries.end(); ++it)
    if (std::find(wacc::COUNTRY_PRIORITY.begin(), wacc::COUNTRY_PRIORITY.end(), it.key()) ==
        wacc::COUNTRY_PRIORITY.end())
      rest.push_back(it.key());
  std::sort(rest.begin(), rest.end());
  for (const auto& name : rest) write_choice(w, name, wacc::country_label(name));
  w.end_array();

  std::vector<std::pair<std::string, double>> betas;
  for (auto it = sectors.begin(); it != sectors.end(); ++it)
    betas.emplace_back(it.key(), it->is_number() ? it->get<double>() : 0.0);
  // Pairs compare by name first, and names are unique keys, so the beta never decides the order. A
  // sector whose value is not a number is listed with 0.
  std::sort(betas.begin(), betas.end());
  w.key("wacc_sector");
  w.begin_array();
  for (const auto& [name, beta] : betas)
    write_choice(w, name, name + "（βu " + schema::fmt_fixed(beta, 4, false) + "）");
  w.end_array();

  w.key("wacc_ccy");
  write_ccy_options(w, live, country);

  w.key("rd_method");
  w.begin_array();
  for (const auto& [v, t, t_en] :
       {std::array<std::string_view, 3>{"1", "是（合成评级法）", "Yes (synthetic rating)"},
        std::array<std::string_view, 3>{"0", "否（投资人指定）", "No (investor-specified)"}}) {
    w.begin_object();
    w.member("v", v);
    w.member("t", t);
    w.member("t_en", t_en);
    w.end_object();
  }
  w.end_array();
  w.end_object();
}

Json Api::field_options(std::string_view country) {
  // The answer holds a parsed copy of the lists, with no reference into the live record.
  return {{"ok", true}, {"options", field_option_lists(*live_record(), country)}};
}

}  // namespace trevna::app
