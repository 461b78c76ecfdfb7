// Every answer shows its money in the display currency, at the one rate of
// the state, and names that currency in every figure's unit; inputs keep the
// model's currency.
#include <cmath>
#include <string>

#include "unit/app/app_testing.h"

namespace trevna::app::testing {
namespace {

// Takes a figure either as a JSON number or as display text. The commas have to go first because
// std::stod stops at the first character it cannot use: "1,234.5" would read as 1, not 1234.5.
double number_of(const Json& v) {
  if (v.is_number()) return v.get<double>();
  std::string s = v.get<std::string>();
  std::erase(s, ',');
  return std::stod(s);
}

// Returns a reference into the list, so the answer that holds the list must outlive the result.
// The first match wins, a row without the member counts as having an empty one, and no match
// throws, which fails the test.
const Json& row_of(const Json& list, std::string_view member, std::string_view value) {
  for (const Json& r : list)
    if (r.value(std::string(member), std::string()) == value) return r;
  throw std::runtime_error("no row " + std::string(value));
}

struct State {
  const char* name;
  const char* display;
  const char* own_rate;  // "my rate", or nullptr
  const char* shown;     // the currency the figures are in
  double rate;           // display units per yuan
};

TEST(ShownMoney, EveryAnswerConvertsAtTheStatesRateAndNamesItsCurrency) {
  FxServer fx;
  fx.rates(7.2);  // no yen in the table
  ScopedEnv env({{"TREVNA_FX_BASE", fx.base()}});
  Api api(TempDir().path());
  ASSERT_EQ(api.fx_rate()["source"], "live");
  const Json base_request = default_request(api);
  const Json yuan = api.compute(base_request);
  // Taken before the loop computes again: m refers into this run, so its yuan figures stay the
  // reference for each state while kept is in scope.
  const auto kept = api.last();
  const auto& m = kept->m;
  const Json yuan_scenarios = api.scenarios(base_request);
  const Json yuan_sensitivity = api.sensitivity(base_request);

  // The table rate is yuan per dollar, so one yuan shows as 1/7.2, about 0.139 dollars; the user's
  // 8 yuan per euro gives 0.125. Yen has no rate, so the figures stay in yuan at 1.0.
  const State states[] = {
      {"yuan", "人民币 CNY", nullptr, "CNY", 1.0},
      {"dollars at the live rate", "美元 USD", nullptr, "USD", 1.0 / 7.2},
      {"yen without a rate", "日元 JPY", nullptr, "CNY", 1.0},
      {"euros at my rate", "欧元 EUR", "8", "EUR", 1.0 / 8.0},
  };
  for (const State& s : states) {
    SCOPED_TRACE(s.name);
    // A fresh copy for each state, so the euro state's own rate cannot reach another one.
    Json request = base_request;
    request["display_ccy"] = s.display;
    if (s.own_rate) request["fx_user_rate"] = s.own_rate;
    const Json money = {{"unit", "money"}, {"ccy", s.shown}, {"scale", 10000}};
    const Json price = {{"unit", "price/kWh"}, {"ccy", s.shown}};
    // The slack is in display units, after the conversion.
    auto near = [&](const Json& shown, double yuan_value, double decimals_slack) {
      EXPECT_NEAR(number_of(shown), yuan_value * s.rate, decimals_slack) << shown;
    };

    const Json payload = api.compute(request);
    ASSERT_EQ(payload["ok"], true) << payload.dump();
    EXPECT_EQ(payload["ccy"]["money"], money);
    // Cards whose unit carries no currency, such as a plain text unit, are passed over.
    for (const Json& card : payload["cards"]) {
      if (card["u"].is_object() && card["u"].contains("ccy")) {
        EXPECT_EQ(card["u"]["ccy"], s.shown) << card["key"];
      }
    }
    // This relies on the card order: index 4 must be the project NPV. Its text is rounded to a
    // whole number, hence half a unit of slack.
    near(payload["cards"][4]["text"], m.metrics.project_npv, 0.5);

    const Json scenarios = api.scenarios(request);
    EXPECT_EQ(scenarios["ccy"]["money"], money);
    const Json& base_row =
        row_of(scenarios["rows"], "name", yuan_scenarios["rows"][1]["name"].get<std::string>());
    // Both sides are rounded texts: the shown one is off by up to 0.5, the yuan one by up to 0.5
    // times the rate once converted. For dollars that makes about 0.569.
    near(base_row["npv"], number_of(yuan_scenarios["rows"][1]["npv"]), 0.5 + 0.5 * s.rate);
    // The same reasoning with four decimals, where half a step is 0.00005.
    near(base_row["lcoe"], number_of(yuan_scenarios["rows"][1]["lcoe"]), 0.00005 + 0.00005 * s.rate);

    const Json sensitivity = api.sensitivity(request);
    EXPECT_EQ(sensitivity["ccy"]["money"], money);
    const Json& tariff = row_of(sensitivity["rows"], "key", "benchmark_tariff");
    const Json& yuan_tariff = row_of(yuan_sensitivity["rows"], "key", "benchmark_tariff");
    EXPECT_EQ(tariff["base_text"], yuan_tariff["base_text"]);  // an input: the model's yuan
    // The cells hold numbers rather than rounded texts, so the slack can be tiny.
    near(tariff["cells"][1]["npv"], yuan_tariff["cells"][1]["npv"].get<double>(), 1e-6);

    const Json risk = api.risk(request, {{"runs", 20}, {"seed", 3}});
    ASSERT_EQ(risk["ok"], true) << risk.dump();
    const Json& npv = row_of(risk["metrics"], "metric", "project_npv");
    EXPECT_EQ(npv["unit"], money);
    near(npv["base"], m.metrics.project_npv, 1e-6);
    EXPECT_EQ(row_of(risk["metrics"], "metric", "lcoe")["unit"], price);

    // A target of zero is the same amount in every currency, so one call serves all the states.
    const Json solved = api.solve(request, "project_npv", 0.0, "benchmark_tariff");
    ASSERT_EQ(solved["ok"], true) << solved.dump();
    EXPECT_EQ(solved["unit"],
              (Json{{"unit", "money"}, {"ccy", "CNY"}, {"scale", 10000}}));  // the target: an input
    EXPECT_EQ(solved["shown"]["unit"], money);
    near(solved["shown"]["achieved"], solved["achieved"].get<double>(), 1e-9);

    // The first case is the request unchanged, so its NPV must match the yuan run; the second
    // differs only in its debt ratio, set on a copy.
    const Json cases = api.compare_cases(Json::array({Json{{"values", request}}, Json{{"values", [&] {
                                                                                         Json other = request;
                                                                                         other["debt_ratio"] =
                                                                                             "60";
                                                                                         return other;
                                                                                       }()}}}));
    ASSERT_EQ(cases["ok"], true) << cases.dump();
    const Json& case_npv = row_of(cases["metrics"], "key", "project_npv");
    EXPECT_EQ(case_npv["unit"], money);
    near(case_npv["values"][0], m.metrics.project_npv, 1e-6);
    // Rates and ratios carry no currency, whatever the display: two IRRs differ in percentage
    // points.
    EXPECT_EQ(row_of(cases["metrics"], "key", "project_irr")["diff_unit"], (Json{{"unit", "pp"}}));
    EXPECT_EQ(row_of(cases["inputs"], "key", "debt_ratio")["unit"], (Json{{"unit", "%"}}));
  }
  (void)yuan;
}

}  // namespace
}  // namespace trevna::app::testing
