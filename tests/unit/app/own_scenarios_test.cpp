/*
 * Tests user-defined scenarios, each a name with a list of changes made of a key, an op and a
 * value. apply_own_scenario is first checked directly on coerced parameters; then the lists travel
 * inside a request under OWN_SCENARIOS_KEY, through the comparison, the project file and the
 * autosave. What ties the parts together is that a scenario's row must equal a compute of the form
 * with the changed value typed in.
 */
#include "app/own_scenarios.h"

#include "schema/coerce.h"
#include "schema/format.h"
#include "unit/app/app_testing.h"

namespace trevna::app::testing {
namespace {

// Builds a change without checking it, so the refusal cases can pass an unknown op such as "times"
// or "?".
Json change(std::string_view key, std::string_view op, double value) {
  return {{"key", key}, {"op", op}, {"value", value}};
}

TEST(OwnScenarios, ChangesApplyInTheFieldsOwnUnits) {
  // Coercion turns the typed 7 % into 0.07, so base holds model units while the changes below are
  // given in the form's units. Adding 1 to debt_rate must therefore add 0.01, not 1.
  const Json base = schema::coerce_params({{"benchmark_tariff", "0.4"}, {"debt_rate", "7"}});
  struct Case {
    Json change;
    std::string key;
    double expected;
  };
  // The expected values are written as arithmetic because EXPECT_EQ compares doubles exactly, and
  // 0.4 * 1.1 need not be the same double as 0.44.
  const Case cases[] = {
      {change("benchmark_tariff", "pct", 10), "benchmark_tariff", 0.4 * 1.1},
      {change("benchmark_tariff", "pct", -10), "benchmark_tariff", 0.4 * 0.9},
      {change("actual_gen_hours", "set", 1450), "actual_gen_hours", 1450},  // absent: from the defaults
      {change("actual_gen_hours", "pct", 10), "actual_gen_hours", 1542.0 * 1.1},
      {change("debt_rate", "add", 1), "debt_rate", 0.07 + 0.01},  // percentage points
      {change("debt_rate", "set", 6.5), "debt_rate", 0.065},
  };
  for (const auto& c : cases) {
    const Json out = apply_own_scenario(base, {{"name", "s"}, {"changes", {c.change}}});
    EXPECT_EQ(out[c.key].get<double>(), c.expected) << c.change.dump();
  }
  // The tenor is an integer parameter, so adding the fraction 2.4 must still leave an integer and
  // not turn it into a floating-point value.
  const Json tenor =
      apply_own_scenario(base, {{"name", "s"}, {"changes", {change("debt_tenor", "add", 2.4)}}});
  EXPECT_TRUE(tenor["debt_tenor"].is_number_integer());

  // A text field cannot be changed by a number, and "times" is not a known op. Called directly,
  // the function throws; through the Api the same kind of mistake comes back as an answer with ok
  // false.
  EXPECT_THROW(apply_own_scenario(base, {{"name", "s"}, {"changes", {change("project_name", "set", 1)}}}),
               InputError);
  EXPECT_THROW(apply_own_scenario(base, {{"name", "s"}, {"changes", {change("debt_rate", "times", 1)}}}),
               InputError);
}

TEST(OwnScenarios, ComparedAfterThePresetsAndEqualToComputingTheChangedCase) {
  Api api(TempDir().path());
  Json request = default_request(api);
  request[std::string(OWN_SCENARIOS_KEY)] =
      Json::array({{{"name", "电价 +10%"}, {"changes", {change("benchmark_tariff", "pct", 10)}}}});
  const Json answer = api.scenarios(request);
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  // Three presets come first, so the own scenario is the fourth row. ASSERT guards the read of
  // index 3 below.
  ASSERT_EQ(answer["rows"].size(), 4u);
  const Json& own = answer["rows"][3];
  EXPECT_EQ(own["name"], "电价 +10%");
  EXPECT_EQ(own["own"], true);

  Json raised = default_request(api);
  // Form fields are texts, so the tariff is coerced to a number, raised by 10 % and written back
  // as text. A text that lost digits would make this case differ from the scenario, which scales
  // the number itself.
  raised["benchmark_tariff"] =
      schema::fmt_shortest(schema::coerce_params(raised)["benchmark_tariff"].get<double>() * 1.1);
  const Json computed = api.compute(raised);
  ASSERT_EQ(computed["ok"], true);
  const auto m = api.last()->m.metrics;
  // Rows hold display texts, so the raw metrics are formatted the same way before they are
  // compared.
  EXPECT_EQ(own["pirr"], schema::fmt_pct(m.project_irr));
  EXPECT_EQ(own["npv"], schema::fmt_num(m.project_npv, 0));

  // An explicit list replaces the kept one; a bad one fails with the name in front.
  const Json bad =
      api.scenarios(request, Json::array({{{"name", "X"}, {"changes", {change("debt_rate", "?", 1)}}}}));
  // One bad scenario fails the whole comparison; the presets are not returned without it.
  EXPECT_EQ(bad["ok"], false);
  EXPECT_EQ(bad["error"], "X: ValueError: 自定义情景「X」的变化方式无效：?");
}

TEST(OwnScenarios, TravelWithTheProjectFileAndTheAutosave) {
  // The autosave below writes a real file, so HOME points to a temporary folder before the Api is
  // built.
  TempDir home;
  ScopedEnv env{{{"HOME", home.path().string()}}};
  Api api(TempDir().path());
  Json values = default_request(api);
  values[std::string(OWN_SCENARIOS_KEY)] =
      Json::array({{{"name", "小时 = 1450"}, {"changes", {change("actual_gen_hours", "set", 1450)}}}});

  const Json download = api.project_download(values);
  ASSERT_EQ(download["ok"], true) << download.dump();
  const Json opened = api.open_project_text("p.trevnamodel", download["text"].get<std::string>());
  ASSERT_EQ(opened["ok"], true) << opened.dump();
  ASSERT_EQ(api.autosave(values)["ok"], true);
  const Json session = api.last_session();
  ASSERT_EQ(session["ok"], true) << session.dump();
  // Both ways back must return the list unchanged and still usable: the reopened values go
  // straight into a comparison, where the scenario again follows the three presets.
  for (const Json& reopened : {opened["values"], session["values"]}) {
    EXPECT_EQ(reopened[std::string(OWN_SCENARIOS_KEY)], values[std::string(OWN_SCENARIOS_KEY)]);
    const Json rows = api.scenarios(reopened)["rows"];
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3]["name"], "小时 = 1450");
  }
}

}  // namespace
}  // namespace trevna::app::testing
