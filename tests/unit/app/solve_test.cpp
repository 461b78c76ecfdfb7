// The operation "solve" and the note on a sculpted loan in the compute payload.
#include <cmath>
#include <cstdio>

#include "app/solve_op.h"
#include "schema/format.h"
#include "schema/messages.h"
#include "schema/units.h"
#include "unit/app/app_testing.h"

namespace trevna::app::testing {
namespace {

// One solve: `driver` is moved until `target` equals `value`. The value is in the metric's own
// unit, so an IRR of 15 % is 0.15.
struct RoundTrip {
  std::string target;
  double value;
  std::string driver;
  double tolerance;  // on the metric recomputed from the form text
};

class SolveRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Solve, put the answer's form text into the form, compute: the metric is on
// target. The answer carries the payload of the solved case and leaves the
// last run alone.
TEST_P(SolveRoundTrip, ComputingWithTheAnswerMeetsTheTarget) {
  const RoundTrip& c = GetParam();
  Api api(TempDir().path());
  Json request = default_request(api);
  ASSERT_EQ(api.compute(request)["ok"], true);
  // Taken after a successful compute, so there is a stored run that solving could wrongly replace.
  const auto before = api.last();

  const Json answer = api.solve(request, c.target, c.value, c.driver);
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  EXPECT_EQ(api.last(), before);
  EXPECT_EQ(answer["driver"], c.driver);
  // More than one model run is needed to search at all; the upper bound catches a search that
  // converges too slowly.
  EXPECT_GT(answer["runs"].get<int>(), 1);
  EXPECT_LT(answer["runs"].get<int>(), 60);
  EXPECT_NEAR(answer["achieved"].get<double>(), c.value, c.tolerance);
  ASSERT_EQ(answer["payload"]["ok"], true);
  EXPECT_FALSE(answer["payload"]["cards"].empty());

  // The answer goes back as text, just as a user would see it, so digits lost in formatting would
  // push the recomputed metric off target. `achieved` above cannot show that, since it comes from
  // the solver itself.
  request[c.driver] = answer["formText"];
  ASSERT_EQ(api.compute(request)["ok"], true);
  const double metric = *engine::find_metric(api.last()->m.metrics, c.target);
  EXPECT_NEAR(metric, c.value, c.tolerance) << answer["formText"];
}

// The NPV is an amount and not a ratio, hence its wider tolerance of 1e-6 * 60000 = 0.06. The
// drivers pull both ways: a higher tariff raises the equity IRR, while a higher debt ratio lowers
// the minimum DSCR, so the search must cope with rising and falling metrics.
INSTANTIATE_TEST_SUITE_P(Cases, SolveRoundTrip,
                         ::testing::Values(RoundTrip{"equity_irr", 0.15, "benchmark_tariff", 1e-9},
                                           RoundTrip{"project_npv", 0.0, "benchmark_tariff", 1e-6 * 60000},
                                           RoundTrip{"min_dscr", 1.30, "debt_ratio", 1e-9},
                                           RoundTrip{"project_irr", 0.08, "epc_price_station", 1e-9},
                                           RoundTrip{"lcoe", 0.3, "actual_gen_hours", 1e-9}),
                         [](const auto& test_info) {
                           // Test names must be unique and may hold only letters, digits and
                           // underscores, which these keys satisfy, as in
                           // equity_irr_by_benchmark_tariff.
                           return test_info.param.target + "_by_" + test_info.param.driver;
                         });

// The text "apply" writes is the shortest decimal that still meets the target
// to the solver's tolerance (1e-10 for a rate or ratio): the model run on it
// meets the target, the same value with one decimal fewer does not.
TEST(Solve, TheFormTextIsTheShortestDecimalThatMeetsTheTarget) {
  Api api(TempDir().path());
  const Json request = default_request(api);
  struct Case {
    std::string target;
    double value;
    std::string driver;
  };
  const Case cases[] = {{"equity_irr", 0.15, "benchmark_tariff"}, {"min_dscr", 1.30, "debt_ratio"}};
  for (const Case& c : cases) {
    const Json answer = api.solve(request, c.target, c.value, c.driver);
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    const std::string text = answer["formText"];
    const auto dot = text.find('.');
    ASSERT_NE(dot, std::string::npos) << text;
    const int decimals = static_cast<int>(text.size() - dot - 1);
    EXPECT_LT(text.size(), 14u) << text;
    const auto metric_at = [&](const std::string& typed) {
      Json values = request;
      values[c.driver] = typed;
      EXPECT_EQ(api.compute(values)["ok"], true);
      return *engine::find_metric(api.last()->m.metrics, c.target);
    };
    EXPECT_LE(std::abs(metric_at(text) - c.value), 1e-10) << text;
    // The answer describes the case it puts on the form.
    EXPECT_EQ(answer["achieved"].get<double>(), metric_at(text)) << text;
    char shorter[64];
    std::snprintf(shorter, sizeof shorter, "%.*f", decimals - 1, std::strtod(text.c_str(), nullptr));
    EXPECT_GT(std::abs(metric_at(shorter) - c.value), 1e-10) << shorter;
  }
}

// A jump leaves the target and the closest value as figures (numbers with
// their decimals and unit, not texts), with the decimals it takes to tell
// them apart.
TEST(Solve, AJumpShowsTheDigitsThatDiffer) {
  struct Case {
    TargetKind kind;
    double value;
    double achieved;
    int decimals;
    std::string zh;  // "…无法恰好等于 {value}；最接近的取值为 {achieved}"
    std::string en;
  };
  const Case cases[] = {
      // 13.30% against 13.296%: two decimals read the same, three differ.
      {TargetKind::Rate, 0.133, 0.13296, 3, "13.300%；最接近的取值为 13.296%",
       "13.300% exactly; the closest is 13.296%"},
      {TargetKind::Rate, 0.15, 0.1412, 2, "15.00%；最接近的取值为 14.12%",
       "15.00% exactly; the closest is 14.12%"},
      {TargetKind::Money, 0.0, 0.04, 2, "0.00 万元；最接近的取值为 0.04 万元",
       "0.00 10K CNY exactly; the closest is 0.04 10K CNY"},
      {TargetKind::Ratio, 1.3, 1.2996, 4, "1.3000 ×；最接近的取值为 1.2996 ×",
       "1.3000 × exactly; the closest is 1.2996 ×"},
      {TargetKind::Price, 0.3, 0.300049, 5, "0.30000 元/kWh；最接近的取值为 0.30005 元/kWh",
       "0.30000 CNY/kWh exactly; the closest is 0.30005 CNY/kWh"},
  };
  for (const Case& c : cases) {
    const schema::Unit unit = schema::unit_of(c.kind == TargetKind::Money   ? schema::unit::kMoney
                                              : c.kind == TargetKind::Ratio ? schema::unit::kMultiple
                                              : c.kind == TargetKind::Price ? schema::unit::kPricePerKwh
                                                                            : schema::unit::kNone);
    const auto [value, achieved] = closest_figures(c.kind, c.value, c.achieved, unit);
    EXPECT_EQ(value["number"], c.value);
    EXPECT_EQ(achieved["number"], c.achieved);
    EXPECT_EQ(value["decimals"], c.decimals) << c.zh;
    EXPECT_EQ(achieved["decimals"], c.decimals) << c.zh;
    const Json args = {
        {"target", "x"}, {"driver", "y"}, {"x", "1"}, {"value", value}, {"achieved", achieved}};
    const std::string zh = schema::message_text(schema::msg::kSolveJump, args);
    EXPECT_EQ(zh.substr(zh.size() - c.zh.size()), c.zh) << zh;
    const std::string en = schema::message_text(schema::msg::kSolveJump, args, true);
    EXPECT_EQ(en.substr(en.size() - c.en.size()), c.en) << en;
  }
}

// Fields the engine never reads are no drivers: the schema does not offer
// them and the operation refuses them with its own code.
TEST(Solve, FieldsWithoutEffectOnTheModelAreNoDrivers) {
  Api api(TempDir().path());
  const Json request = default_request(api);
  const Json drivers = api.schema()["solveDrivers"];
  const auto offered = [&](const std::string& key) {
    return std::find(drivers.begin(), drivers.end(), key) != drivers.end();
  };
  for (const char* key : {"benchmark_tariff", "debt_ratio", "epc_price_station"})
    EXPECT_TRUE(offered(key)) << key;
  for (const char* key : {"fx_user_rate", "wacc_dscr", "display_ccy", "ui_lang", "debt_tenor"})
    EXPECT_FALSE(offered(key)) << key;

  const Json answer = api.solve(request, "equity_irr", 0.12, "fx_user_rate");
  EXPECT_EQ(answer["ok"], false);
  EXPECT_EQ(answer["code"], "solve.no_effect");
  EXPECT_EQ(answer["args"]["driver"], "fx_user_rate");
  EXPECT_EQ(answer["error"], "「我的汇率」不影响模型的计算结果，不能作为求解变量");
  for (const char* key : {"display_ccy", "ui_lang", "model_ccy", "amount_scale"})
    EXPECT_EQ(api.solve(request, "equity_irr", 0.12, key)["code"], "solve.no_effect") << key;
}

TEST(Solve, FailuresAnswerWithACodeAndTheChineseText) {
  Api api(TempDir().path());
  const Json request = default_request(api);
  struct Case {
    std::string target;
    // Json and not double, so that a case can pass text such as "abc" as the target value.
    Json value;
    std::string driver;
    std::string code;
    std::string error;
  };
  // Each case spoils one argument and keeps the other two valid, so the code it gets can only stem
  // from that argument.
  const Case cases[] = {
      // Payback turns back on itself; it is not a target.
      {"project_payback", 8, "benchmark_tariff", "solve.bad_target", "不支持的求解目标：project_payback"},
      {"equity_irr", 0.1, "debt_tenor", "solve.bad_driver",
       "「debt_tenor」不能作为求解变量：须为表单中的实数参数"},
      {"equity_irr", 0.1, "scenario", "solve.bad_driver",
       "「scenario」不能作为求解变量：须为表单中的实数参数"},
      {"equity_irr", 0.1, "wacc_dscr", "solve.bad_driver",
       "「wacc_dscr」不能作为求解变量：须为表单中的实数参数"},
      {"equity_irr", "abc", "benchmark_tariff", "solve.bad_value", "目标值须为有限数值：abc"},
  };
  for (const auto& c : cases) {
    const Json answer = api.solve(request, c.target, c.value, c.driver);
    EXPECT_EQ(answer["ok"], false) << c.code;
    EXPECT_EQ(answer["code"], c.code);
    EXPECT_EQ(answer["error"], c.error);
  }
}

TEST(Solve, NoValueInTheRangeNamesTheRangeAndWhatTheMetricReaches) {
  Api api(TempDir().path());
  const Json request = default_request(api);
  // The debt rate moves the project IRR only through interest during construction.
  const Json answer = api.solve(request, "project_irr", 0.5, "debt_rate");
  ASSERT_EQ(answer["ok"], false);
  EXPECT_EQ(answer["code"], "solve.no_bracket");
  const Json& args = answer["args"];
  // The arguments name the driver and the target by their keys; the text by their labels.
  EXPECT_EQ(args["driver"], "debt_rate");
  EXPECT_EQ(args["target"], "project_irr");
  EXPECT_EQ(args["lo"], "0%");
  EXPECT_EQ(args["hi"], "100%");
  EXPECT_EQ(args["value"], "50.00%");
  const std::string error = answer["error"];
  EXPECT_EQ(error.rfind("在 0% 至 100% 之间，没有任何「债务利率」取值能使「全投资 IRR（税后）」等于 "
                        "50.00%；它在该区间内的取值为 ",
                        0),
            0u)
      << error;
  EXPECT_NE(args["min"], args["max"]);

  // The search stays within the driver's hard bounds: generation hours end at a year's 8,760.
  const Json hours = api.solve(request, "project_irr", 5.0, "actual_gen_hours");
  ASSERT_EQ(hours["code"], "solve.no_bracket") << hours.dump();
  EXPECT_EQ(hours["args"]["hi"], "8760") << hours.dump();
  EXPECT_NE(hours["args"]["max"], nullptr);

  // A form value the form cannot take fails as compute does.
  Json bad = request;
  bad["debt_rate"] = "x";
  EXPECT_EQ(api.solve(bad, "equity_irr", 0.1, "benchmark_tariff")["error"],
            "ValueError: 「债务利率」不是有效数字：x");
}

// The error text follows the form's interface language (the command line
// prints it); the code and the arguments stay as they are for the page.
TEST(Solve, TheErrorTextIsInTheInterfaceLanguage) {
  Api api(source_dir());
  Json request = default_request(api);
  request["ui_lang"] = "English 英语 (en)";
  const Json answer = api.solve(request, "project_irr", 0.5, "debt_rate");
  ASSERT_EQ(answer["code"], "solve.no_bracket") << answer.dump();
  EXPECT_EQ(answer["args"]["driver"], "debt_rate");
  const std::string error = answer["error"];
  EXPECT_EQ(error.rfind("No value of Debt Rate between 0% and 100% gives Project IRR (after tax) = 50.00%; "
                        "it ranges from ",
                        0),
            0u)
      << error;
  EXPECT_EQ(api.solve(request, "project_payback", 8, "benchmark_tariff")["error"],
            "This metric cannot be solved for: project_payback");
  request["ui_lang"] = "Русский 俄语 (ru)";
  EXPECT_EQ(api.solve(request, "project_payback", 8, "benchmark_tariff")["error"],
            "Этот показатель нельзя подобрать: project_payback");
}

TEST(Solve, BridgeCallTakesFourPositionalArguments) {
  Api api(TempDir().path());
  const Json request = default_request(api);
  // The order is form, target, value, driver. An integer 0 is accepted as the target value.
  const Json answer = api.call("solve", Json::array({request, "project_npv", 0, "benchmark_tariff"}));
  ASSERT_EQ(answer["ok"], true);
  // `x` is the solved driver as a number. The wide margin only checks that the bridge passed the
  // arguments in the right places; precision is covered by the round trips.
  EXPECT_NEAR(answer["x"].get<double>(), 0.33, 0.1);
  // A call with too few arguments throws, whereas a bad value gives an answer with `ok` false.
  EXPECT_THROW(api.call("solve", Json::array({request, "project_npv"})), InputError);
}

TEST(SculptNote, SaysWhetherTheTargetOrTheCapHolds) {
  Api api(TempDir().path());
  Json request = default_request(api);
  // The default repayment method is not sculpted, so the key is absent altogether.
  EXPECT_FALSE(api.compute(request).contains("sculpt"));

  // Sculpting sizes the loan so that each repayment year meets the target DSCR, with `debt_ratio`
  // as a cap. At 90 % the cap is loose and the target of 1.3 decides the loan.
  request["repay_method"] = "按目标DSCR雕塑";
  request["sculpt_dscr"] = "1.3";
  request["debt_ratio"] = "90";
  Json payload = api.compute(request);
  ASSERT_EQ(payload["ok"], true) << payload.dump().substr(0, 300);
  EXPECT_EQ(payload["sculpt"]["code"], "sculpt.dscr");
  EXPECT_EQ(payload["sculpt"]["text"].get<std::string>().rfind(
                "目标 DSCR 起约束作用：各还款年 DSCR 均为 1.30（迭代 ", 0),
            0u);
  EXPECT_NEAR(api.last()->m.metrics.min_dscr, 1.3, 1e-9);

  // At 20 % the cap binds first: the loan is smaller than the cash flow could carry at 1.3, so
  // even the weakest year ends above the target.
  request["debt_ratio"] = "20";
  payload = api.compute(request);
  EXPECT_EQ(payload["sculpt"]["code"], "sculpt.gearing");
  EXPECT_GT(api.last()->m.metrics.min_dscr, 1.3);

  // With all three prices at zero there is no income from sales to service a loan, so the outcome
  // is no debt at all, whatever the cap.
  request["benchmark_tariff"] = "0";
  request["market_price"] = "0";
  request["overgen_price"] = "0";
  payload = api.compute(request);
  EXPECT_EQ(payload["sculpt"]["code"], "sculpt.all_equity");
  EXPECT_EQ(payload["sculpt"]["text"], "现金流不足以承担任何债务：项目全部由资本金出资");
}

// When not every repayment year meets the target, the note names the years
// that do and says why the others do not, with the average that results.
TEST(SculptNote, NamesTheYearsWhereTheTargetHolds) {
  Api api(TempDir().path());
  struct Case {
    const char* name;
    Json values;
    Json met, above, repaid;
  };
  const Case cases[] = {
      // Ten-year tenor, cash flow negative after the five subsidy years.
      {"repaid early",
       {{"benchmark_tariff", "0.02"},
        {"market_price", "0.02"},
        {"overgen_price", "0.02"},
        {"subsidy_price", "0.5"},
        {"subsidy_years", "5"},
        {"storage_ratio", "0"},
        {"debt_tenor", "10"}},
       {"1–5"},
       Json(),
       {"6–10"}},
      // Cash flow rising fast at a 30 % rate: the middle years pay interest only.
      {"interest only",
       {{"annual_degradation", "-10"}, {"debt_rate", "30"}},
       {"1–2", "8–10"},
       {"3–7"},
       Json()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json request = default_request(api);
    request["repay_method"] = "按目标DSCR雕塑";
    request["debt_ratio"] = "100";
    request.update(c.values);
    const Json payload = api.compute(request);
    ASSERT_EQ(payload["ok"], true) << payload.dump().substr(0, 300);
    const Json& note = payload["sculpt"];
    EXPECT_EQ(note["code"], "sculpt.dscr_years");
    EXPECT_EQ(note["args"]["met"], c.met);
    EXPECT_EQ(note["args"]["above"].is_null() ? Json() : note["args"]["above"]["args"]["years"], c.above);
    EXPECT_EQ(note["args"]["repaid"].is_null() ? Json() : note["args"]["repaid"]["args"]["years"], c.repaid);
    // By hand from the record: which years sit at the target.
    const engine::ModelResult& m = api.last()->m;
    int at_target = 0;
    for (int j = 0; j < m.p.debt_tenor; ++j) {
      const auto u = static_cast<std::size_t>(m.t + j);
      if (m.debt_service[u] > 0.0 && std::abs(m.cfads[u] / m.debt_service[u] - 1.3) < 1e-6) ++at_target;
    }
    EXPECT_EQ(at_target, 5);
    EXPECT_NE(note["text"].get<std::string>().find(schema::fmt_num(m.metrics.avg_dscr, 2)),
              std::string::npos);
  }
}

}  // namespace
}  // namespace trevna::app::testing
