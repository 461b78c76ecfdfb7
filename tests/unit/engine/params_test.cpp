/*
 * Checks how model parameters are listed, read, overridden and limited. JSON overrides are laid
 * over a default Params, where a wrong type throws at once; values of the right type but outside
 * the usable range are refused when compute is called. The preset scenarios are override sets too,
 * so each is run through the same compute.
 */
#include "engine/params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "base/errors.h"
#include "engine/model.h"

namespace trevna::engine {
namespace {

TEST(Params, EveryKeyIsUniqueAndReadableByName) {
  std::set<std::string_view> seen;
  for (const auto& f : param_fields()) {
    EXPECT_TRUE(seen.insert(f.name).second) << f.name;
    // Compares addresses, so the lookup must return the table's own entry; two entries sharing a
    // name could not both pass.
    EXPECT_EQ(find_param(f.name), &f);
  }
  EXPECT_EQ(get_param(DEFAULTS, "benchmark_tariff"), Json(0.4015));
  EXPECT_EQ(get_param(DEFAULTS, "wacc_sector"), Json("Green & Renewable Energy"));
  // Null stands for an unset optional field as well as an unknown key, so the result alone cannot
  // tell them apart.
  EXPECT_TRUE(get_param(DEFAULTS, "om_block_rates").is_null());
  EXPECT_TRUE(get_param(DEFAULTS, "no_such_key").is_null());
}

TEST(Params, OverridesSetTypedFieldsAndCarryUnknownKeys) {
  Params p;
  apply_overrides(p, Json::parse(R"({"debt_tenor": 15.0, "cap_dc_mw": 200, "gen_type": "wind",
                                     "om_block_rates": [0.01, 0.02], "display_ccy": "USD", "ui_lang": "en",
                                     "market_trade_hours": null})"));
  // 15.0 fits the integer field because it has no fraction; 2.5 is refused below.
  EXPECT_EQ(p.debt_tenor, 15);
  EXPECT_EQ(p.cap_dc_mw, 200.0);
  EXPECT_EQ(p.gen_type, "wind");
  ASSERT_TRUE(p.om_block_rates.has_value());
  EXPECT_EQ(p.om_block_rates->size(), 2u);
  EXPECT_EQ(p.market_trade_hours, 0.0);  // an empty value counts as 0
  const Json j = params_to_json(p);
  EXPECT_EQ(j["display_ccy"], "USD");
  EXPECT_EQ(std::prev(j.end()).key(), "ui_lang");  // extra keys keep their order, after the known ones
}

TEST(Params, WrongTypesAreInputErrorsNamingTheKey) {
  // Null is refused for debt_rate, although market_trade_hours reads it as 0.
  const char* bad[] = {
      R"({"cap_dc_mw": "abc"})",    R"({"debt_tenor": 2.5})", R"({"gen_type": 3})",
      R"({"om_block_rates": "x"})", R"({"debt_rate": null})", R"([1, 2])",
  };
  for (const char* text : bad) {
    Params p;
    EXPECT_THROW(apply_overrides(p, Json::parse(text)), InputError) << text;
  }
  try {
    Params p;
    set_param(p, "cap_dc_mw", Json("abc"));
    FAIL();
  } catch (const InputError& e) {
    EXPECT_NE(std::string(e.what()).find("cap_dc_mw"), std::string::npos);
  }
}

TEST(Params, DomainLimitsRejectUnusableSets) {
  const char* bad[] = {
      R"({"construct_period": 0})", R"({"oper_period": 0})", R"({"oper_period": 101})",
      R"({"debt_tenor": 0})",       R"({"cap_dc_mw": 0})",   R"({"cap_dc_mw": -5})",
  };
  for (const char* text : bad) EXPECT_THROW(compute(Json::parse(text)), InputError) << text;
  Params p;
  // Set directly because JSON has no NaN literal.
  p.debt_rate = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(compute(p), InputError);
  // Without this reset the NaN would still cause the next throw, hiding whether the infinite list
  // entry is caught.
  p = Params{};
  p.om_block_rates = std::vector<double>{0.01, std::numeric_limits<double>::infinity()};
  EXPECT_THROW(compute(p), InputError);
  // 100 operating years are accepted, 101 refused above.
  EXPECT_NO_THROW(compute(Json::parse(R"({"construct_period": 20, "oper_period": 100})")));
}

TEST(Scenarios, SixPresetsInOrder) {
  const auto list = scenarios();
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[0].name, "基准");
  EXPECT_EQ(list[1].name, "委托方口径（对齐 I-202610-007）");
  EXPECT_EQ(list[5].name, "海上风电");
  EXPECT_EQ(*scenario_overrides("基准"), Json::object());
  const Json offshore = *scenario_overrides("海上风电");
  EXPECT_EQ(offshore["construct_period"], 2);
  EXPECT_EQ(offshore["gen_type"], "wind");
  EXPECT_FALSE(scenario_overrides("nope").has_value());
  for (const auto& s : list) EXPECT_NO_THROW(compute(*scenario_overrides(s.name))) << s.name;
}

}  // namespace
}  // namespace trevna::engine
