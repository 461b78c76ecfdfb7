// One bridge call as the page receives it: a result or a message, never a throw.
#include "shell/bridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "app/api.h"
#include "base/errors.h"
#include "base/json.h"
#include "support/temp_dir.h"

namespace trevna::shell {
namespace {

TEST(RunCall, AnswersResultAsJsonWithNonFiniteNumbersAsNull) {
  const BridgeCall call = [](std::string_view op, const Json& args) {
    return base::dump_json(Json{{"op", op},
                                {"first", args[0]},
                                {"irr", std::numeric_limits<double>::quiet_NaN()},
                                {"dscr", std::numeric_limits<double>::infinity()}});
  };
  const CallOutcome outcome = run_call(call, "compute", Json::array({"x"}));
  EXPECT_EQ(outcome.status, CallOutcome::Status::ok);
  EXPECT_EQ(outcome.text, R"({"op":"compute","first":"x","irr":null,"dscr":null})");
}

TEST(RunCall, KeepsNonAsciiAndReplacesInvalidUtf8) {
  const BridgeCall call = [](std::string_view, const Json&) {
    return base::dump_json(Json{{"a", "万元"}, {"b", "\xff"}});
  };
  EXPECT_EQ(run_call(call, "x", Json::array()).text, "{\"a\":\"万元\",\"b\":\"\xEF\xBF\xBD\"}");
}

TEST(RunCall, TurnsEveryFailureIntoItsMessage) {
  struct Case {
    std::function<void()> fail;
    CallOutcome::Status status;
    std::string text;
  };
  const Case cases[] = {
      {[] { throw InputError("未知操作", "nope"); }, CallOutcome::Status::refused, "未知操作: nope"},
      {[] { throw std::runtime_error("磁盘已满"); }, CallOutcome::Status::failed, "磁盘已满"},
      {[] { throw 42; }, CallOutcome::Status::failed, "未知错误"},
  };
  for (const auto& c : cases) {
    const BridgeCall call = [&](std::string_view, const Json&) -> std::string {
      c.fail();
      return "null";
    };
    const CallOutcome outcome = run_call(call, "x", Json::array());
    EXPECT_EQ(outcome.status, c.status) << c.text;
    EXPECT_EQ(outcome.text, c.text);
  }
}

TEST(RunCall, RefusesArgumentsThatAreNotAListWithoutCalling) {
  bool called = false;
  const BridgeCall call = [&](std::string_view, const Json&) {
    called = true;
    return std::string("null");
  };
  for (const Json& args : {Json::object(), Json("x"), Json(nullptr)}) {
    const CallOutcome outcome = run_call(call, "compute", args);
    EXPECT_EQ(outcome.status, CallOutcome::Status::refused);
    EXPECT_EQ(outcome.text, "请求格式错误：参数必须是 JSON 数组");
  }
  EXPECT_FALSE(called);
}

// The bridge's own refusals reach the page with their code and arguments.
TEST(RunCall, RefusalsOfTheBridgeCarryTheirCodeAndArguments) {
  const trevna::testing::TempDir data;
  app::Api api(data.path());
  const BridgeCall call = bridge_of(api).call;
  const struct {
    const char* op;
    Json args;
    std::string text;
    std::string code;
    Json code_args;
  } cases[] = {
      {"nope", Json::array(), "AttributeError: 未知操作：nope", "call.unknown_operation", {{"op", "nope"}}},
      {"preset",
       Json::array({"a", "b"}),
       "TypeError: preset(name) 最多接受 1 个参数，收到 2 个",
       "call.too_many_args",
       {{"signature", "preset(name)"}, {"max", 1}, {"given", 2}}},
      {"preset",
       Json::array(),
       "TypeError: preset(name) 缺少参数 name",
       "call.missing_arg",
       {{"signature", "preset(name)"}, {"name", "name"}}},
      {"preset",
       Json::array({Json::array()}),
       "TypeError: preset(name) 的参数 name 应为文本",
       "call.arg_not_text",
       {{"signature", "preset(name)"}, {"name", "name"}}},
      {"compute", Json::object(), "请求格式错误：参数必须是 JSON 数组", "request.args_not_list",
       Json::object()},
  };
  for (const auto& c : cases) {
    const CallOutcome outcome = run_call(call, c.op, c.args);
    EXPECT_EQ(outcome.status, CallOutcome::Status::refused) << c.text;
    EXPECT_EQ(error_json(outcome), (Json{{"error", c.text}, {"code", c.code}, {"args", c.code_args}}));
  }
}

}  // namespace
}  // namespace trevna::shell
