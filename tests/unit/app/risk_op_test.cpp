#include "app/risk_op.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <tuple>

#include "engine/risk.h"
#include "unit/app/app_testing.h"

namespace trevna::app::testing {
namespace {

// Returns a reference into `answer`, so the answer must outlive it. An absent metric throws with
// its name and does not yield an empty value.
const Json& metric(const Json& answer, std::string_view name) {
  for (const auto& m : answer["metrics"])
    if (m["metric"] == name) return m;
  throw std::runtime_error("no metric " + std::string(name));
}

TEST(RiskOperation, DefaultsRunWithStatisticsAndEchoInFormUnits) {
  Api api(TempDir().path());
  const Json request = default_request(api);
  const Json defaults = api.risk_defaults(request);
  ASSERT_EQ(defaults["ok"], true) << defaults.dump();
  ASSERT_EQ(defaults["inputs"].size(), 5u);
  EXPECT_EQ(defaults["inputs"][4]["key"], "debt_rate");
  EXPECT_EQ(defaults["inputs"][4]["low"], 6.0);  // percent, as the form shows it

  const Json answer = api.risk(request, {{"runs", 500}, {"seed", 7}, {"hurdle", 6}, {"covenant", 1.3}});
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  EXPECT_EQ(answer["runs"], 500);
  // The three counts must split the runs between them: a run lost or counted twice would break the
  // sum of 500.
  EXPECT_EQ(answer["valid"].get<int>() + answer["out_of_range"].get<int>() + answer["rejected"].get<int>(),
            500);
  const Json& irr = metric(answer, "project_irr");
  // The percentiles are exceedance levels: p90 is the value reached in 90 % of runs, so it is the
  // lowest of the three. The strict comparisons also demand that the uncertain inputs really
  // spread the IRR.
  EXPECT_LT(irr["p90"].get<double>(), irr["p50"].get<double>());
  EXPECT_LT(irr["p50"].get<double>(), irr["p10"].get<double>());
  EXPECT_EQ(irr["exceedance"].size(), 99u);
  const double below = answer["below"]["equity_irr"].get<double>();
  EXPECT_GE(below, 0.0);
  EXPECT_LE(below, 1.0);
  // Must stop the test when nothing is stored, since the next line dereferences it.
  ASSERT_TRUE(api.last_risk());
  EXPECT_EQ(*api.last_risk(), answer);

  // Same seed, same answer; the compute result `last` is left alone.
  EXPECT_EQ(api.risk(request, {{"runs", 500}, {"seed", 7}, {"hurdle", 6}, {"covenant", 1.3}}), answer);
  EXPECT_FALSE(api.last());
}

TEST(RiskOperation, BadOptionsAnswerWithAMessageAndKeepTheLastRun) {
  Api api(TempDir().path());
  const Json request = default_request(api);
  struct Case {
    Json options;
    std::string error;
  };
  const Case cases[] = {
      {{{"runs", 0}}, "ValueError: 模拟次数须为 1 到 1,000,000 之间的整数：0"},
      {{{"runs", 1000001}}, "ValueError: 模拟次数须为 1 到 1,000,000 之间的整数：1000001"},
      {{{"seed", -1}}, "ValueError: 随机种子须为非负整数：-1"},
      {{{"inputs", {{{"key", "debt_rate"}, {"dist", "lognormal"}}}}},
       "ValueError: 「债务利率」的分布类型无效：lognormal"},
      {{{"inputs",
         {{{"key", "epc_price_station"}, {"dist", "triangular"}, {"low", 3}, {"mode", 2}, {"high", 4}}}}},
       "ValueError: 「电站 EPC 单价」的三角分布须满足 最小值 ≤ 最可能值 ≤ 最大值"},
      {{{"inputs", {{{"key", "project_name"}, {"dist", "normal"}, {"sd", 1}}}}},
       "ValueError: 不能作为不确定输入的参数：project_name"},
      {{{"correlation", {{"first", "actual_gen_hours"}, {"second", "actual_gen_hours"}, {"rho", 0.5}}}},
       "ValueError: 相关性须指定两个不同的不确定输入"},
  };
  for (const auto& c : cases) {
    const Json answer = api.risk(request, c.options);
    EXPECT_EQ(answer["ok"], false) << c.options.dump();
    EXPECT_EQ(answer["error"], c.error) << c.options.dump();
  }
  EXPECT_FALSE(api.last_risk());
}

TEST(RiskOperation, InputsWhoseRuleAllowsNegativeValuesDrawBelowZero) {
  // Cost inflation may be as low as -50 % and degradation as low as -100 %:
  // draws below zero run, only those below the rule are out of range. A
  // uniform draw from low to high lies below the rule where its u does.
  Api api(TempDir().path());
  const Json request = default_request(api);
  engine::RiskPlan unit;
  unit.inputs = {{.key = "cpi", .distribution = engine::Distribution::Uniform, .a = 0.0, .b = 1.0}};
  unit.seed = 5;
  struct Case {
    const char* key;
    double low, high;  // percent, as the form shows them
    double rule;       // lowest value the range rule allows, percent
  };
  for (const Case c :
       {Case{"cpi", -10, -1, -50}, Case{"cpi", -80, -20, -50}, Case{"annual_degradation", -2, -0.5, -100}}) {
    const Json answer = api.risk(
        request, {{"runs", 400},
                  {"seed", 5},
                  {"inputs", {{{"key", c.key}, {"dist", "uniform"}, {"low", c.low}, {"high", c.high}}}}});
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    std::size_t below_rule = 0;
    for (std::size_t run = 0; run < 400; ++run)
      below_rule += c.low + (c.high - c.low) * engine::draw_inputs(unit, run)[0] < c.rule;
    EXPECT_EQ(answer["out_of_range"], below_rule) << c.key << " " << c.low;
    EXPECT_EQ(answer["valid"], 400 - below_rule) << c.key << " " << c.low;
  }
}

TEST(RiskOperation, SharesSayHowManyRunsTheyAreTakenOver) {
  // O&M up to 40 % of the investment leaves some runs without an equity IRR:
  // they are below the hurdle, so the share is over every run made.
  Api api(TempDir().path());
  const Json answer =
      api.risk(default_request(api),
               {{"runs", 300},
                {"seed", 3},
                {"inputs", {{{"key", "om_cost_pct"}, {"dist", "uniform"}, {"low", 1}, {"high", 40}}}}});
  ASSERT_EQ(answer["ok"], true) << answer.dump();
  const Json& irr = metric(answer, "equity_irr");
  const int no_irr = irr["minus_inf"].get<int>();
  ASSERT_GT(no_irr, 0);
  EXPECT_EQ(irr["count"].get<int>() + no_irr, 300);
  EXPECT_EQ(answer["below_runs"]["equity_irr"], 300);
  EXPECT_EQ(answer["below_runs"]["min_dscr"], 300);
  EXPECT_GE(answer["below"]["equity_irr"].get<double>(), no_irr / 300.0);
  // Which percentile is the lender's case: the low value, but the high one for a cost.
  for (const auto& [name, lender, better] : {std::tuple{"equity_irr", "p90", "higher"},
                                             {"min_dscr", "p90", "higher"},
                                             {"project_npv", "p90", "higher"},
                                             {"lcoe", "p10", "lower"}}) {
    EXPECT_EQ(metric(answer, name)["lender_case"], lender) << name;
    EXPECT_EQ(metric(answer, name)["better"], better) << name;
  }
  EXPECT_GT(metric(answer, "lcoe")["p10"].get<double>(), metric(answer, "lcoe")["p90"].get<double>());
}

TEST(RiskOperation, JobReportsProgressAndEndsWithTheSameAnswerOrACancel) {
  Api api(TempDir().path());
  const Json request = default_request(api);
  const Json options = {{"runs", 300}, {"seed", 3}};
  const Json started = api.call("risk_start", Json::array({request, options}));
  ASSERT_EQ(started["ok"], true) << started.dump();
  Json polled;
  // Polls up to 2000 times with 10 ms pauses, so a slow machine gets at least 20 seconds. The
  // assertion after the loop turns running out of polls into a failure.
  for (int i = 0; i < 2000; ++i) {
    polled = api.call("risk_poll", Json::array({started["job"]}));
    ASSERT_EQ(polled["ok"], true) << polled.dump();
    if (polled["done"] == true) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(polled["done"], true);
  EXPECT_EQ(polled["progress"], 1.0);
  EXPECT_EQ(polled["result"], api.risk(request, options));
  // A finished job is forgotten once its answer was fetched.
  EXPECT_EQ(api.risk_poll(started["job"].get<std::string>())["ok"], false);

  // The largest permitted run count keeps the job busy, so the cancel reaches it before it is
  // done.
  const Json big = api.risk_start(request, {{"runs", 1000000}});
  ASSERT_EQ(big["ok"], true);
  EXPECT_EQ(api.risk_cancel(big["job"].get<std::string>())["cancelled"], true);
  // A cancelled job is dropped at once: its id is as unknown to the next poll as that of a fetched
  // one.
  EXPECT_EQ(api.risk_poll(big["job"].get<std::string>())["ok"], false);
}

// One running job per client: a client's new job cancels its earlier one.
// The runs in progress across all jobs are capped at two full-size analyses,
// and a job beyond the cap is refused with nothing changed.
TEST(RiskJobs, OneRunningJobPerClientAndACapOnRunsInProgress) {
  RiskJobs jobs;
  // One thread each: the million-run jobs run far longer than this test.
  const auto plan = [](double runs) {
    return prepare_risk(Json::object(), {{"runs", runs}, {"threads", 1}});
  };
  const std::string first = jobs.start(plan(1e6), nullptr, "page-a");
  const std::string other = jobs.start(plan(1e6), nullptr, "page-b");
  EXPECT_EQ(jobs.runs_in_flight(), 2'000'000u);
  try {
    jobs.start(plan(1), nullptr, "page-c");
    ADD_FAILURE() << "a job beyond the cap was started";
  } catch (const InputError& e) {
    EXPECT_EQ(e.code(), "risk.busy");
    EXPECT_EQ(e.args(), (Json{{"runs", "2,000,000"}, {"more", "1"}, {"max", "2,000,000"}}));
  }
  EXPECT_EQ(jobs.poll(first)["done"], false);
  EXPECT_EQ(jobs.poll(other)["done"], false);

  // Page a starts again: its first job is cancelled and forgotten (its runs
  // given back once its thread has seen the cancel), page b's runs on.
  const std::string second = jobs.start(plan(1e6), nullptr, "page-a");
  EXPECT_EQ(jobs.poll(first)["code"], "risk.unknown_job");
  EXPECT_EQ(jobs.poll(other)["done"], false);
  EXPECT_EQ(jobs.poll(second)["done"], false);
  EXPECT_EQ(jobs.runs_in_flight(), 2'000'000u);

  jobs.cancel(second);
  jobs.cancel(other);
  // Runs made in the call count too, and are given back when they end.
  RiskJobs idle;
  {
    const auto held = idle.hold(kRiskMaxRunsInFlight);
    EXPECT_THROW(idle.hold(1), InputError);
  }
  EXPECT_EQ(idle.runs_in_flight(), 0u);
  const std::string small = idle.start(plan(50), nullptr);
  Json polled;
  for (int i = 0; i < 5000 && polled["done"] != true; ++i) {
    polled = idle.poll(small);
    if (polled["done"] != true) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(polled["done"], true);
  EXPECT_EQ(polled["result"]["ok"], true);
  EXPECT_EQ(idle.runs_in_flight(), 0u);
}

// The risk door refuses a client name it cannot key a job by.
TEST(RiskOperation, ClientNamesAreShortTexts) {
  Api api(TempDir().path());
  const Json request = default_request(api);
  for (const Json& client : {Json(5), Json(std::string(65, 'x')), Json::array({"a"}), Json::object()}) {
    SCOPED_TRACE(client.dump());
    const Json refused = api.risk_start(request, {{"runs", 10}, {"client", client}});
    EXPECT_EQ(refused["ok"], false);
    EXPECT_EQ(refused["code"], "risk.bad_client");
  }
  const Json started = api.risk_start(request, {{"runs", 10}, {"client", std::string(64, 'x')}});
  ASSERT_EQ(started["ok"], true) << started.dump();
  api.risk_cancel(started["job"].get<std::string>());
}

}  // namespace
}  // namespace trevna::app::testing
