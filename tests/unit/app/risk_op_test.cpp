/*
 * Runs the risk simulation through Api in two ways: directly with `risk`, and as a background job
 * that is started, polled and cancelled. Each test builds its own Api and sends the form defaults,
 * so no state passes between tests. A successful direct run is kept in `last_risk`, apart from the
 * compute result in `last`. The job test compares its result with a direct run, which works only
 * because a fixed seed reproduces the whole answer.
 */
#include <chrono>
#include <cmath>
#include <thread>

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
  // The run counts 0 and 1,000,001 lie one step outside the accepted range at either end. The
  // triangular case puts the mode 2 below the low 3.
  const Case cases[] = {
      {{{"runs", 0}}, "ValueError: 模拟次数须为 1 到 1,000,000 之间的整数"},
      {{{"runs", 1000001}}, "ValueError: 模拟次数须为 1 到 1,000,000 之间的整数"},
      {{{"seed", -1}}, "ValueError: 随机种子须为非负整数"},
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
  // No case succeeded on this Api, so the stored run must still be empty; an error answer saved by
  // mistake would show here.
  EXPECT_FALSE(api.last_risk());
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

}  // namespace
}  // namespace trevna::app::testing
