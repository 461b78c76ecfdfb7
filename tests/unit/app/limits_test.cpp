// The range rules through the bridge: refused values name their field with
// its label, the value as typed and the allowed range; every problem of a
// request is listed; unusual values and doubtful results warn without blocking.
#include <cmath>

#include "unit/app/app_testing.h"
#include "unit/app/limit_cases.h"

namespace trevna::app::testing {
namespace {

// Works on its own copy of the request, so calls can be nested and `base` stays as it was for the
// next case. A key already there is overwritten.
Json with(Json request, const Json& changes) {
  for (const auto& [key, value] : changes.items()) request[key] = value;
  return request;
}

// Two computes per case, with the case's context applied before the limit itself. For
// overgen_hours the context sets 5000 market hours, so 3760 brings the sum to 8760 and passes,
// while 3761 makes 8761 and is refused.
TEST(RangeRules, EachLimitJustInsideComputesAndJustOutsideIsRefusedAtItsField) {
  Api api(no_assets());
  const Json base = default_request(api);
  for (const auto& c : kLimitCases) {
    const Json context = Json::parse(c.context);
    const Json inside = api.compute(with(with(base, context), {{c.key, c.inside}}));
    EXPECT_EQ(inside["ok"], true) << c.key << " " << c.inside << ": " << inside.value("error", "");
    const Json outside = api.compute(with(with(base, context), {{c.key, c.outside}}));
    ASSERT_EQ(outside["ok"], false) << c.key << " " << c.outside;
    EXPECT_EQ(outside["key"], c.key);
    EXPECT_EQ(outside["code"], "out_of_range");
    EXPECT_EQ(outside["args"]["value"], c.outside);
    EXPECT_EQ(outside["problems"][0]["severity"], "error");
  }
}

TEST(RangeRules, TheMessageNamesTheLabelTheTypedValueAndTheRange) {
  Api api(no_assets());
  const Json base = default_request(api);
  // The full-width digits are read as 40, above the limit of 25. The value quoted back has lost
  // its blanks but keeps the digits as typed.
  const Json tenor = api.compute(with(base, {{"debt_tenor", " ４０ "}}));
  EXPECT_EQ(tenor["error"], "ValueError: 「借款期限」超出允许范围（1–25 年）：４０");
  EXPECT_EQ(tenor["args"], (Json{{"label", "借款期限"},
                                 {"label_en", "Debt Tenor"},
                                 {"unit", {{"unit", "yr"}}},
                                 {"range", "1–25"},
                                 {"value", "４０"}}));
  // Percent fields speak in percent; an open bound shows as "<"; thousands are grouped.
  EXPECT_EQ(api.compute(with(base, {{"tax_rate", "250"}}))["error"],
            "ValueError: 「所得税率」超出允许范围（0–<100 %）：250");
  EXPECT_EQ(api.compute(with(base, {{"actual_gen_hours", "9000"}}))["error"],
            "ValueError: 「首年发电小时数」超出允许范围（0–8,760 h/年）：9000");
  EXPECT_EQ(api.compute(with(base, {{"exchange_rate", "0"}}))["args"]["range"], ">0");
  EXPECT_EQ(api.compute(with(base, {{"cap_ac_mw", "0"}}))["args"]["range"], "0.001–100,000");
  EXPECT_EQ(api.compute(with(base, {{"sea_area_fee", "-5"}}))["args"]["range"], "≥0");
}

TEST(RangeRules, AllProblemsAreListedErrorsFirstAndTheLastResultStays) {
  Api api(no_assets());
  const Json base = default_request(api);
  ASSERT_EQ(api.compute(base)["ok"], true);
  // Kept from the valid compute, since the refused one must not replace it.
  const auto before = api.last();
  // The three problems differ in kind: text that is no number, 150 above the limit of 100, and a
  // tariff that is merely unusual. The warning has to come last, and the error line repeats the
  // first problem.
  const Json answer =
      api.compute(with(base, {{"benchmark_tariff", "2.5"}, {"debt_ratio", "150"}, {"cap_dc_mw", "abc"}}));
  ASSERT_EQ(answer["ok"], false);
  std::vector<std::string> listed;
  for (const auto& p : answer["problems"])
    listed.push_back(p["key"].get<std::string>() + " " + p["code"].get<std::string>() + " " +
                     p["severity"].get<std::string>());
  EXPECT_EQ(listed, (std::vector<std::string>{"cap_dc_mw not_a_number error", "debt_ratio out_of_range error",
                                              "benchmark_tariff unusual warning"}));
  EXPECT_EQ(answer["error"], "ValueError: 「直流装机（DC）」不是有效数字：abc");
  EXPECT_EQ(api.last(), before);
}

TEST(RangeRules, UnusualValuesAndDoubtfulResultsWarnWithoutBlocking) {
  Api api(no_assets());
  const Json base = default_request(api);
  // The defaults give no warning, so the warnings below come from the changed tariff alone.
  EXPECT_EQ(api.compute(base)["warnings"], Json::array());

  const Json tariff = api.compute(with(base, {{"benchmark_tariff", "2.5"}}));
  ASSERT_EQ(tariff["ok"], true);
  ASSERT_EQ(tariff["warnings"].size(), 1u);
  EXPECT_EQ(tariff["warnings"][0]["message"], "「基准电价（PPA）」超出常见范围（≤2 元/kWh），请确认：2.5");

  // A tariff of 0 is within the range, so the compute succeeds and the warnings come from its
  // results. Further warnings may follow; only the first two and their order are fixed.
  const Json poor = api.compute(with(base, {{"benchmark_tariff", "0"}}));
  ASSERT_EQ(poor["ok"], true);
  std::vector<std::string> codes;
  for (const auto& w : poor["warnings"]) codes.push_back(w["code"]);
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes[0], "low_dscr");
  EXPECT_EQ(codes[1], "negative_cash");
  EXPECT_EQ(poor["warnings"][0]["severity"], "warning");
}

// A variation pushed past a bound has no answer; the others still do.
TEST(RangeRules, ComparisonsLeaveVariationsOutsideTheRulesEmpty) {
  Api api(no_assets());
  const Json base = default_request(api);
  // 95 lies just under the limit of 100: the first cell of the debt ratio row still has an IRR,
  // and the third has gone over the bound.
  const Json sensitivity = api.sensitivity(with(base, {{"debt_ratio", "95"}}));
  ASSERT_EQ(sensitivity["ok"], true) << sensitivity.dump();
  for (const auto& row : sensitivity["rows"]) {
    if (row["label"] != "债务比例") continue;
    // A variation without an answer reads as null, as the page receives it.
    EXPECT_TRUE(std::isfinite(row["cells"][0]["irr"].get<double>()));
    EXPECT_TRUE(row["cells"][2]["irr"].is_null());
  }
  // Debt cannot run longer than the 15 years of operation, so a term of 15 still has a figure,
  // while the longer levels, 18 and 20, are null.
  const Json term = api.term_sensitivity(with(base, {{"oper_period", "15"}}));
  ASSERT_EQ(term["ok"], true) << term.dump();
  for (const auto& row : term["rows"])
    EXPECT_EQ(row["pirr"].is_null(), row["term"].get<int>() > 15) << row.dump();
  // Here the base request itself breaks a rule, so the whole comparison is refused.
  EXPECT_EQ(api.scenarios(with(base, {{"debt_tenor", "40"}}))["code"], "out_of_range");
}

}  // namespace
}  // namespace trevna::app::testing
