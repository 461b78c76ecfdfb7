// Failure answers carry the catalog code and the arguments beside the Chinese
// text, which stays word for word what it was before the codes.
#include <gtest/gtest.h>

#include <functional>

#include "app/answers.h"
#include "engine/risk.h"
#include "unit/app/app_testing.h"

namespace trevna::app::testing {
namespace {

// The answers are lambdas in a table, run one after another in the loop below against the same
// Api. The export case expects that no result exists yet, so a case that calls compute must not be
// put before it.
TEST(FailureCodes, EachAnswerHasItsCodeArgumentsAndTodaysText) {
  TempDir home;
  // Declared after `home`, so the directory still exists when `env` is destroyed. The export case
  // also takes its target path from `home`.
  ScopedEnv env{{{"HOME", home.path().string()}}};
  Api api{TempDir().path()};
  const Json form = default_request(api);
  // The risk cases share the default form and change only the options, so the refusal comes from
  // the options alone.
  const auto risk = [&](Json options) { return api.risk(form, std::move(options)); };
  const struct {
    const char* what;
    std::function<Json()> answer;
    std::string error;
    std::string code;
    Json args;
  } cases[] = {
      {"empty name", [&] { return api.save_profile("  ", Json::object()); }, "名称不能为空",
       "profile.name_empty", Json::object()},
      {"long name",
       [&] { return api.save_profile(std::string(151, 'a'), Json::object()); },
       "名称过长：最多 150 字节",
       "profile.name_too_long",
       {{"max", 150}}},
      {"control character", [&] { return api.save_profile("a\tb", Json::object()); }, "名称不能包含控制字符",
       "profile.name_control", Json::object()},
      {"reserved name",
       [&] { return api.save_profile("_Last_Session", Json::object()); },
       "名称“_Last_Session”为保留名称，请换一个",
       "profile.name_reserved",
       {{"name", "_Last_Session"}}},
      {"not a project", [&] { return api.open_project_text("a.json", R"({"app":"x"})"); },
       "不是本模型的项目文件", "project.not_project", Json::object()},
      {"unknown scenario",
       [&] { return api.preset("无此情景"); },
       "未知情景：无此情景",
       "scenario.unknown",
       {{"name", "无此情景"}}},
      {"own scenario value",
       [&] {
         // The answer comes as text here and is parsed back. The value "x" cannot be a percentage
         // change, and the refusal is nested: the outer code names the scenario that failed, and
         // `cause` holds the inner code with arguments of its own.
         return Json::parse(api.scenarios_text(
             form, Json::array({{{"name", "甲"},
                                 {"changes", {{{"key", "debt_ratio"}, {"op", "pct"}, {"value", "x"}}}}}})));
       },
       "甲: ValueError: 自定义情景「甲」中「债务占比」的变化值应为数字",
       "scenario.refused",
       {{"name", "甲"},
        {"kind", "ValueError"},
        {"cause", {{"code", "scenario.own_not_number"}, {"args", {{"name", "甲"}, {"key", "debt_ratio"}}}}}}},
      {"correlation",
       [&] {
         return risk(
             {{"correlation", {{"first", "actual_gen_hours"}, {"second", "debt_rate"}, {"rho", 1.5}}}});
       },
       "ValueError: 相关系数须在 -1 与 1 之间", "risk.bad_correlation", Json::object()},
      {"runs",
       [&] {
         // Zero is just below the allowed 1 to 1,000,000. The argument comes back as the text "0",
         // not as a number.
         return risk({{"runs", 0}});
       },
       "ValueError: 模拟次数须为 1 到 1,000,000 之间的整数：0", "risk.bad_runs", Json{{"value", "0"}}},
      {"negative sd",
       [&] {
         return risk({{"inputs", {{{"key", "actual_gen_hours"}, {"dist", "normal"}, {"sd", -1}}}}});
       },
       "ValueError: 「首年发电小时数」的标准差不能为负",
       "risk.negative_sd",
       {{"key", "actual_gen_hours"}}},
      {"low above high",
       [&] {
         return risk({{"inputs", {{{"key", "debt_rate"}, {"dist", "uniform"}, {"low", 5}, {"high", 4}}}}});
       },
       "ValueError: 「债务利率」的均匀分布须满足 最小值 ≤ 最大值",
       "risk.bad_uniform",
       {{"key", "debt_rate"}}},
      {"distribution parameter",
       [&] {
         return risk({{"inputs", {{{"key", "debt_rate"}, {"dist", "normal"}, {"sd", "x"}}}}});
       },
       "ValueError: 「债务利率」的分布参数 sd 应为数字",
       "risk.param_not_number",
       {{"key", "debt_rate"}, {"param", "sd"}}},
      {"engine's plan check",
       [&] {
         // Calls the engine directly, past the check that gives risk.bad_runs above: the same zero
         // runs has its own code here, and `failure` turns the exception into an answer like the
         // others.
         engine::RiskPlan plan;
         plan.runs = 0;
         try {
           engine::run_risk(plan);
         } catch (const InputError& e) {
           return failure(e);
         }
         // Reached only when the engine accepts the plan; a null answer has no fields, so the case
         // cannot pass.
         return Json();
       },
       "ValueError: 模拟次数必须至少为 1", "risk.too_few_runs", Json::object()},
      {"unknown risk job",
       [&] { return api.risk_poll("j404"); },
       "没有这个风险分析任务：j404",
       "risk.unknown_job",
       {{"job", "j404"}}},
      {"export before a run", [&] { return api.export_to(home.path() / "x.xlsx"); }, "尚未计算",
       "export.not_run", Json::object()},
      {"two cases or more", [&] { return api.compare_cases(Json::array({1})); },
       "ValueError: 请选择 2 到 4 个方案进行对比", "cases.count", Json::object()},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and `what` says which
  // one failed.
  for (const auto& c : cases) {
    const Json answer = c.answer();
    EXPECT_EQ(answer["ok"], false) << c.what;
    EXPECT_EQ(answer["error"], c.error) << c.what;
    EXPECT_EQ(answer["code"], c.code) << c.what;
    // Compared as a whole, so a missing argument and an extra one both fail.
    EXPECT_EQ(answer["args"], c.args) << c.what;
  }
}

// The reason of a text that is not JSON is the parser's own message, and the
// error is the fixed lead before it.
TEST(FailureCodes, ADamagedProjectTextGivesTheParsersMessageAsItsReason) {
  Api api{TempDir().path()};
  // The text ends after the colon, where a value must follow, so it fails as JSON and not as a
  // foreign project.
  const Json answer = api.open_project_text("a.json", "{\"values\": ");
  EXPECT_EQ(answer["code"], "project.read_failed");
  // With the default, a missing reason shows as a failed expectation on the next line.
  const std::string reason = answer["args"].value("reason", "");
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(answer["error"], "读取失败：" + reason);
}

TEST(FailureCodes, AnExportToADeviceNamesThePath) {
  TempDir home;
  ScopedEnv env{{{"HOME", home.path().string()}}};
  Api api{TempDir().path()};
  // Without a result the export answers export.not_run, as in the table above, so a compute must
  // come first.
  ASSERT_EQ(api.compute(default_request(api))["ok"], true);
  const Json answer = api.export_to("/dev/null");
  EXPECT_EQ(answer, (Json{{"ok", false},
                          {"error", "导出失败：/dev/null 不是普通文件"},
                          {"code", "export.not_regular_file"},
                          {"args", {{"path", "/dev/null"}}}}));
}

}  // namespace
}  // namespace trevna::app::testing
