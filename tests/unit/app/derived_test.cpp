/*
 * Checks the texts of the derived panel and the form's option lists against the numbers they come
 * from. The panel tests run engine::compute on a set of inputs, hand the result to build_derived
 * and compare its strings with the engine's own figures put through the same formatter. The option
 * tests need no engine run: they read the fallback market record and check order, labels and the
 * currencies offered for a country. The expected texts rest on the default inputs and on that
 * record, so a change to either can move them.
 */
#include "app/derived.h"

#include <cmath>

#include "app/field_options.h"
#include "schema/format.h"
#include "unit/app/app_testing.h"
#include "wacc/live_data.h"

namespace trevna::app::testing {
namespace {

TEST(DerivedPanel, KeysInOrderMoneyScaledAndSumsHold) {
  const engine::ModelResult m = engine::compute(Json::object());
  const Json yuan = build_derived(m);
  // Collected by iteration into a vector, so a key that is missing, added or moved fails the
  // comparison; the order of the panel is checked too.
  std::vector<std::string> keys;
  for (auto it = yuan.begin(); it != yuan.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"d_guar_tariff",
                                            "d_station_invest_ref1",
                                            "d_storage_invest_ref1",
                                            "d_predev_ref1",
                                            "d_station_invest_ref2",
                                            "d_total_invest_ref1",
                                            "d_total_invest_ref2",
                                            "d_storage_tariff_ref",
                                            "d_storage_per_wh",
                                            "d_stor_eq_hours",
                                            "d_guar_hours_y1",
                                            "d_storage_ratio_ref",
                                            "d_storage_duration_ref",
                                            "d_epc_station",
                                            "d_station_mgmt_fee",
                                            "d_station_invest",
                                            "d_storage_epc",
                                            "d_storage_mgmt_fee",
                                            "d_storage_initial_invest",
                                            "d_storage_invest",
                                            "d_storage_repl_total",
                                            "d_total_invest",
                                            "d_capex_per_kw"}));
  EXPECT_EQ(yuan["d_station_invest"], schema::fmt_num(m.p.station_invest, 1));
  EXPECT_EQ(yuan["d_storage_ratio_ref"], "15%");
  EXPECT_EQ(yuan["d_storage_duration_ref"], "4.0 h");
  EXPECT_EQ(yuan["d_storage_tariff_ref"], yuan["d_guar_tariff"]);  // no storage tariff of its own
  // The engine holds the cost per kW and the panel shows it per W to four places: 3500 per kW
  // would read 3.5000.
  EXPECT_EQ(yuan["d_capex_per_kw"], schema::fmt_num(m.p.capex_per_kw / 1000.0, 4));
  // The replacements undiscounted: one replacement each time the cells' life
  // (usable hours over yearly hours) is used up within the operating period.
  const double life = m.p.storage_usable_hours / m.p.storage_hours;
  // Counts by rounded year, capped at stor_replace_count. With a life of 12.5 years the first two
  // would fall at nearbyint(12.5) = 12 and nearbyint(25) = 25, as halves go to the even number in
  // the default rounding mode.
  int replacements = 0;
  for (int j = 1; j <= static_cast<int>(m.p.stor_replace_count) && std::nearbyint(j * life) <= m.a; ++j)
    ++replacements;
  // With no replacement the expected total would be zero and the counting would go untested.
  ASSERT_GT(replacements, 0);
  EXPECT_EQ(yuan["d_storage_repl_total"], schema::fmt_num(replacements * m.p.stor_replace_unit, 1));
  EXPECT_LT(m.p.stor_replace_pv, replacements * m.p.stor_replace_unit);  // the card's part is discounted

  // std::stod stops at a comma, so "1,234.5" would read as 1; the thousands separators have to go
  // first.
  auto number = [](const Json& text) {
    std::string s = text;
    std::erase(s, ',');
    return std::stod(s);
  };
  // 0.125 is a power of two, so multiplying by it adds no rounding error before the figures are
  // formatted.
  const Json usd = build_derived(m, schema::Money{"USD", schema::kScaleWan, 0.125});
  // The figures are rounded to one place separately, so the shown parts may miss the shown sum by
  // 0.1: 10.04 + 10.04 = 20.08 reads 10.0, 10.0 and 20.1. The limit of 0.11 allows that one step
  // plus the error of binary fractions.
  for (const Json* panel : {&yuan, &usd})
    EXPECT_NEAR(number((*panel)["d_epc_station"]) + number((*panel)["d_station_mgmt_fee"]),
                number((*panel)["d_station_invest"]), 0.11);
  EXPECT_EQ(usd["d_station_invest"], schema::fmt_num(m.p.station_invest * 0.125, 1));
  EXPECT_EQ(usd["d_guar_tariff"], schema::fmt_num(m.p.benchmark_tariff * 0.125, 4));
  // Hours and percentages are not money: the rate applied to them would turn 4.0 h into 0.5 h.
  for (std::string_view unscaled :
       {"d_stor_eq_hours", "d_guar_hours_y1", "d_storage_ratio_ref", "d_storage_duration_ref"})
    EXPECT_EQ(usd[std::string(unscaled)], yuan[std::string(unscaled)]) << unscaled;
}

TEST(DerivedPanel, ProjectWithoutStorage) {
  const engine::ModelResult m = engine::compute({{"storage_ratio", 0.0}, {"storage_duration", 2.0}});
  const Json panel = build_derived(m);
  // A ratio of zero leaves no capacity to spread a cost over; the panel has to show zeros, not nan
  // or inf, and still shows the entered duration.
  EXPECT_EQ(panel["d_storage_per_wh"], "0.0000");
  EXPECT_EQ(panel["d_stor_eq_hours"], "0.0");
  EXPECT_EQ(panel["d_storage_ratio_ref"], "0%");
  EXPECT_EQ(panel["d_storage_duration_ref"], "2.0 h");
}

TEST(DerivedPanel, GuaranteedTariffIsTheEnginesSubsidyYearPrice) {
  // PPA 0.4015 less a 0.01 grid fee, 20 % off, plus a 0.05 subsidy for five
  // years; the bare net price after them. Tariffs without tax: the engine's
  // prices are the entered ones.
  const engine::ModelResult m = engine::compute(
      {{"subsidy_years", 5}, {"subsidy_price", 0.05}, {"guarantee_discount", 0.2}, {"grid_fee", 0.01}});
  // 0.3915 * 0.8 = 0.3132, and 0.05 on top gives the 0.3632 expected in the panel.
  const double in_subsidy = (0.4015 - 0.01) * 0.8 + 0.05;
  // Entry 5 is the last subsidised year. Entry 6 loses the discount along with the subsidy, which
  // leaves 0.3915.
  EXPECT_DOUBLE_EQ(m.p_guar[5], in_subsidy);
  EXPECT_DOUBLE_EQ(m.p_guar[6], 0.4015 - 0.01);
  const Json panel = build_derived(m);
  EXPECT_EQ(panel["d_guar_tariff"], "0.3632");
  EXPECT_EQ(panel["d_guar_tariff"], schema::fmt_num(m.p_guar[5], 4));
  EXPECT_EQ(panel["d_storage_tariff_ref"], "0.3632");
}

TEST(FieldOptions, CountriesPriorityFirstSectorsWithBetaAndCurrencies) {
  const Json live = wacc::fallback_record();
  const Json options = field_option_lists(live, "");
  const Json& countries = options["wacc_country"];
  EXPECT_EQ(countries[0], (Json{{"v", "China"}, {"t", "中国 China（A1）"}}));
  EXPECT_EQ(countries[1]["v"], "Kyrgyzstan");
  EXPECT_EQ(countries[14]["v"], "Abu Dhabi");  // then every other country by code point
  // Moving the priority countries to the front must neither drop nor repeat an entry.
  EXPECT_EQ(countries.size(), live["countries"].size());
  const Json& sectors = options["wacc_sector"];
  EXPECT_EQ(sectors[0]["v"], "Advertising");
  for (const auto& s : sectors) {
    if (s["v"] == "Green & Renewable Energy") {
      EXPECT_EQ(s["t"], "Green & Renewable Energy（βu 0.5500）");
    }
  }
  EXPECT_EQ(options["rd_method"][1],
            (Json{{"v", "0"}, {"t", "否（投资人指定）"}, {"t_en", "No (investor-specified)"}}));

  const Json& yuan_only = options["wacc_ccy"];
  // Stops the test on a short list, since indexing a const Json array past its end is undefined.
  ASSERT_EQ(yuan_only.size(), 2u);
  EXPECT_EQ(yuan_only[0], (Json{{"v", "CNY"},
                                {"t", "人民币 RMB（10Y 1.679%）"},
                                {"t_en", "Chinese Yuan（10Y 1.679%）"},
                                {"name", "人民币"},
                                {"name_en", "Chinese Yuan"},
                                {"code", "RMB"},
                                {"rate", 1.679}}));
  const Json kgs = ccy_options(live, "Kyrgyzstan");
  ASSERT_EQ(kgs.size(), 3u);
  EXPECT_EQ(kgs[2]["t"], "本国货币 吉尔吉斯斯坦索姆 KGS（10Y 16.000%）");
  EXPECT_EQ(kgs[2]["t_en"], "Local Kyrgyzstani Som KGS（10Y 16.000%）");
  // For Germany the code also stands where the name would be, hence "EUR EUR".
  EXPECT_EQ(ccy_options(live, "Germany")[2]["t"], "本国货币 EUR EUR（10Y 0.000%）");
  // A local currency is not a given: Albania gets the two common entries, so entry 2 may be read
  // only after checking the size.
  EXPECT_EQ(ccy_options(live, "Albania").size(), 2u);
}

}  // namespace
}  // namespace trevna::app::testing
