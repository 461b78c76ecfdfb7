#include <cmath>
#include <map>

#include "schema/format.h"
#include "unit/app/app_testing.h"

namespace trevna::app::testing {
namespace {

std::vector<std::string> labels(const Json& answer) {
  std::vector<std::string> out;
  for (const auto& row : answer["rows"]) out.push_back(row["label"]);
  return out;
}

TEST(Sensitivity, TwelveDriversAtThreeLevelsWithBaseEqualToCompute) {
  Api api(TempDir().path());
  const Json request = default_request(api);
  const Json answer = api.sensitivity(request);
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  EXPECT_EQ(answer["levels"], (Json{"−10%", "基准 Base", "+10%"}));
  // The page names the levels from these, in each language.
  EXPECT_EQ(answer["level_names"][1], (Json{{"label", "基准"}, {"label_en", "Base"}}));
  EXPECT_EQ(answer["level_names"][2], (Json{{"label", "+10%"}, {"label_en", "+10%"}}));
  ASSERT_EQ(answer["rows"].size(), 12u);
  const Json& rate = answer["rows"][7];
  EXPECT_EQ(rate["label"], "债务利率");
  EXPECT_EQ(rate["label_en"], "Debt interest rate");
  EXPECT_EQ(rate["base"], 0.07);

  ASSERT_EQ(api.compute(request)["ok"], true);
  const auto& m = api.last()->m;
  for (const auto& row : answer["rows"]) {
    const Json& base = row["cells"][1];
    EXPECT_EQ(base["irr"], m.metrics.project_irr) << row["label"];
    EXPECT_EQ(base["npv"], m.metrics.project_npv) << row["label"];
  }
  // A lower tariff earns less, a higher one more.
  const Json& tariff = answer["rows"][0]["cells"];
  EXPECT_LT(tariff[0]["npv"].get<double>(), tariff[1]["npv"].get<double>());
  EXPECT_GT(tariff[2]["npv"].get<double>(), tariff[1]["npv"].get<double>());
  // Runs do not replace the last result.
  const auto before = api.last();
  api.sensitivity(request);
  EXPECT_EQ(api.last(), before);
}

// Each row carries its base as the form writes it and says whether the driver
// moves any result; under the default O&M basis (investment × rate) the
// itemised costs do not, nor does the VAT rate with tax-exclusive tariffs, and
// the row says why.
TEST(Sensitivity, BaseInFormUnitsAndDriversWithoutEffectMarked) {
  Api api(TempDir().path());
  Json request = default_request(api);
  const Json answer = api.sensitivity(request);
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  const std::string itemised = "运维成本按「投资额×比例」计算，分项费用不参与";
  const std::map<std::string, std::string> inert{{"avg_salary", itemised},
                                                 {"other_cost_rate", itemised},
                                                 {"land_rent_usd", itemised},
                                                 {"vat_rate", "电价不含税，增值税不参与计算"}};
  for (const auto& row : answer["rows"]) {
    const std::string key = row["key"];
    EXPECT_EQ(row["effect"], !inert.contains(key)) << key;
    if (inert.contains(key)) {
      EXPECT_EQ(row["reason"], inert.at(key)) << key;
      EXPECT_FALSE(row["reason_en"].get<std::string>().empty()) << key;
    } else {
      EXPECT_FALSE(row.contains("reason")) << key;
    }
  }
  const Json& rate = answer["rows"][7];
  EXPECT_EQ(rate["key"], "debt_rate");
  EXPECT_EQ(rate["base_text"], "7");
  EXPECT_EQ(answer["rows"][0]["base_text"], request["benchmark_tariff"]);

  // Costed item by item with tax-inclusive tariffs, every driver counts.
  request["om_cost_mode"] = "自下而上分项";
  request["tariff_incl_tax"] = "是";
  const Json costed = api.sensitivity(request);
  for (const auto& row : costed["rows"]) EXPECT_EQ(row["effect"], true) << row["key"];
}

TEST(Sensitivity, ZeroDriversAreSkippedAndUnsetOnesVaryTheirDefault) {
  Api api(TempDir().path());
  Json request = default_request(api);
  request["storage_ratio"] = "0";
  request["storage_unit_price"] = "0";
  request.erase("land_rent_usd");
  const Json answer = api.sensitivity(request);
  const std::vector<std::string> rows = labels(answer);
  EXPECT_EQ(rows.size(), 10u);
  for (std::string_view skipped : {"储能配置比例", "储能 EPC 单价"})
    EXPECT_EQ(std::count(rows.begin(), rows.end(), skipped), 0) << skipped;
  // A field the form leaves out runs at its default, 180 USD per hectare-year.
  const auto land =
      std::ranges::find(answer["rows"], Json("land_rent_usd"), [](const Json& r) { return r["key"]; });
  ASSERT_NE(land, answer["rows"].end());
  EXPECT_EQ((*land)["base"], 180.0);
}

// A partial form is the form with its defaults: every comparison of "{}"
// answers exactly as of the defaults written out in full.
TEST(Comparisons, AnEmptyFormAnswersAsTheDefaultsWrittenOut) {
  Api api(TempDir().path());
  const Json defaults = default_request(api);
  for (const std::string op : {"scenarios", "sensitivity", "term_sensitivity"}) {
    const Json empty = api.call(op, Json::array({Json::object()}));
    ASSERT_EQ(empty["ok"], true) << op << ": " << empty.dump().substr(0, 300);
    EXPECT_EQ(empty, api.call(op, Json::array({defaults}))) << op;
  }
  EXPECT_EQ(labels(api.sensitivity(Json::object())).size(), 12u);  // every driver of the table
  // Side by side, the two are one case: no input differs, every difference is zero.
  const Json cases = api.compare_cases(
      {{{"name", "empty"}, {"values", Json::object()}}, {{"name", "defaults"}, {"values", defaults}}});
  ASSERT_EQ(cases["ok"], true) << cases.dump().substr(0, 300);
  EXPECT_EQ(cases["inputs"], Json::array());
  for (const Json& metric : cases["metrics"]) EXPECT_EQ(metric["diff"][1], 0.0) << metric["key"];
}

TEST(TermSensitivity, SevenTenorsInOrderWhateverTheRequestsTenor) {
  Api api(TempDir().path());
  Json request = default_request(api);
  request["debt_tenor"] = "13";
  const Json answer = api.term_sensitivity(request);
  ASSERT_EQ(answer["ok"], true);
  std::vector<int> terms;
  for (const auto& row : answer["rows"]) terms.push_back(row["term"]);
  EXPECT_EQ(terms, (std::vector<int>{5, 8, 10, 12, 15, 18, 20}));
  EXPECT_EQ(answer["rows"][0].size(), 6u);
  // A longer loan spreads the debt service: the minimum DSCR rises.
  EXPECT_LT(answer["rows"][0]["dscr"].get<double>(), answer["rows"][6]["dscr"].get<double>());
}

TEST(Comparisons, AllEquityCaseWritesAnInfiniteDscrNotANullOne) {
  // Without debt there is no debt service: CFADS over nothing is infinite,
  // written "inf" as the model record writes it; null stays for no value.
  Api api(TempDir().path());
  Json request = default_request(api);
  request["debt_ratio"] = "0";
  const Json term = api.term_sensitivity(request);
  ASSERT_EQ(term["ok"], true) << term.dump();
  for (const auto& row : term["rows"]) EXPECT_EQ(row["dscr"], "inf") << row["term"];
  const Json sens = api.sensitivity(request);
  ASSERT_EQ(sens["ok"], true) << sens.dump();
  ASSERT_FALSE(sens["rows"].empty());
  for (const auto& row : sens["rows"])
    for (const auto& cell : row["cells"]) EXPECT_EQ(cell["dscr"], "inf") << row["key"];
  // A geared case keeps its numbers.
  EXPECT_TRUE(api.term_sensitivity(default_request(api))["rows"][0]["dscr"].is_number());
}

TEST(Scenarios, OverridesReplaceTheRequestsValues) {
  Api api(TempDir().path());
  Json request = default_request(api);
  request["benchmark_tariff"] = "0.45";
  const Json answer = api.scenarios(request);
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  ASSERT_EQ(answer["rows"].size(), 3u);
  EXPECT_EQ(answer["rows"][1]["name"], "保守");
  EXPECT_EQ(answer["rows"][1].size(), 10u);
  // What the preset writes over the request, as form texts.
  EXPECT_EQ(answer["rows"][1]["sets"], (Json::parse(R"([{"key": "actual_gen_hours", "value": "1470"},
      {"key": "benchmark_tariff", "value": "0.3"}, {"key": "epc_price_station", "value": "3.4642"}])")));
  EXPECT_EQ(answer["rows"][0]["sets"], Json::array());

  ASSERT_EQ(api.compute(request)["ok"], true);
  EXPECT_EQ(answer["rows"][0]["pirr"], schema::fmt_pct(api.last()->m.metrics.project_irr));
  Json conservative = request;
  conservative["benchmark_tariff"] = "0.3";
  conservative["actual_gen_hours"] = "1470";
  conservative["epc_price_station"] = "3.4642";
  ASSERT_EQ(api.compute(conservative)["ok"], true);
  // The market data gives the sector's beta after the scenario's own.
  EXPECT_EQ(answer["rows"][1]["npv"], schema::fmt_num(api.last()->m.metrics.project_npv, 0));
}

TEST(Comparisons, InvalidFormValueFailsBeforeAnyRun) {
  Api api(TempDir().path());
  Json request = default_request(api);
  request["debt_rate"] = "七";
  const std::string error = "ValueError: 「债务利率」不是有效数字：七";
  for (const Json& answer :
       {api.scenarios(request), api.sensitivity(request), api.term_sensitivity(request)}) {
    EXPECT_EQ(answer["error"], error);
    EXPECT_FALSE(answer.contains("rows"));
  }
  // A value outside the model's domain is refused by the range rules before any run.
  request["debt_rate"] = "7";
  request["construct_period"] = "0";
  for (const Json& answer :
       {api.scenarios(request), api.sensitivity(request), api.term_sensitivity(request)}) {
    EXPECT_EQ(answer["error"], "ValueError: 「建设期」超出允许范围（1–20 年）：0");
    EXPECT_EQ(answer["code"], "out_of_range");
    EXPECT_FALSE(answer.contains("rows"));
  }
}

}  // namespace
}  // namespace trevna::app::testing
