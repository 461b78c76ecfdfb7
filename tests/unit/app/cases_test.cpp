/*
 * Compares two cases through the bridge, one given as inline values and one as a saved profile
 * that differs in a single input. The answer should list just that input, measure each metric
 * against the first case and carry cash flows for both. Wrong requests come back as an error text.
 */
#include "unit/app/app_testing.h"

namespace trevna::app::testing {
namespace {

TEST(CompareCases, InputsThatDifferMetricsWithDifferencesAndCashFlows) {
  Api api(TempDir().path());
  const Json base = default_request(api);
  Json other = base;
  other["debt_rate"] = "8";
  ASSERT_EQ(api.save_profile("高利率", other)["ok"], true);

  const Json answer =
      api.compare_cases(Json::array({{{"name", "当前"}, {"values", base}}, {{"profile", "高利率"}}}));
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  EXPECT_EQ(answer["names"], (Json{"当前", "高利率"}));
  ASSERT_EQ(answer["inputs"].size(), 1u);
  EXPECT_EQ(answer["inputs"][0]["key"], "debt_rate");
  EXPECT_EQ(answer["inputs"][0]["values"], (Json{"7", "8"}));
  const Json& irr = answer["metrics"][1];  // equity IRR falls with a dearer loan
  EXPECT_EQ(irr["key"], "equity_irr");
  EXPECT_EQ(irr["diff"][0], 0.0);
  EXPECT_LT(irr["diff"][1].get<double>(), 0.0);
  // The difference is the later case minus the first, which is why the first entry is 0.
  EXPECT_DOUBLE_EQ(irr["diff"][1].get<double>(),
                   irr["values"][1].get<double>() - irr["values"][0].get<double>());
  ASSERT_EQ(answer["cashflows"].size(), 2u);
  // Years and project cash flows are parallel lists, so their lengths must agree.
  EXPECT_EQ(answer["cashflows"][0]["yr"].size(), answer["cashflows"][0]["cf_project"].size());

  // A single case is below the minimum of two.
  EXPECT_EQ(api.compare_cases(Json::array({{{"values", base}}}))["error"],
            "ValueError: 请选择 2 到 4 个方案进行对比");
  EXPECT_EQ(api.compare_cases(Json::array({{{"values", base}}, {{"profile", "无此方案"}}}))["error"],
            "ValueError: 记录不存在：无此方案");
}

}  // namespace
}  // namespace trevna::app::testing
