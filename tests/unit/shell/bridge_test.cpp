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

// JSON has no NaN or infinity, so dump_json writes null for both; run_call hands the text on
// unchanged.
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

// What is thrown decides the status. An InputError is a refusal, with its type put before its
// message; another standard exception is a failure with its own text; anything else, such as the
// int 42, has no text to read and gets a fixed one.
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

// The shape of the arguments is checked before the call: after an object, a string and a null the
// flag must still be false. Checking the outcome alone would not show that the operation never
// ran.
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
  // The directory is declared before the Api, so it is destroyed after it and outlives everything
  // that uses its path.
  const trevna::testing::TempDir data;
  app::Api api(data.path());
  const BridgeCall call = bridge_of(api).call;
  // The first four cases are refused behind the call, by the bridge itself; the last one is
  // refused by run_call because its arguments are an object.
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
    // The whole object is compared, so an extra or missing key fails too.
    EXPECT_EQ(error_json(outcome), (Json{{"error", c.text}, {"code", c.code}, {"args", c.code_args}}));
  }
}

}  // namespace
}  // namespace trevna::shell

namespace trevna::shell {
namespace {

// What the window does with each message the page may post: the call to run,
// or the refusal and the id it goes to.
TEST(BridgeMessage, EveryHostileMessageIsRefusedToTheIdItStartsWith) {
  // The expected id is held as JSON text, so the string null stands for a message whose id could
  // not be read.
  struct Case {
    std::string text;
    std::string id;
    std::string code;  // empty: taken
  };
  // The picture alone fills the whole size bound, so any text around it puts the message over.
  const std::string big_picture(kMaxBridgeMessageBytes, 'A');
  std::string deep = R"({"id":5,"op":"compute","args":)";
  // The closing brackets keep the JSON well formed, so the depth is what gets it refused, not the
  // syntax.
  for (int i = 0; i < 40; ++i) deep += '[';
  for (int i = 0; i < 40; ++i) deep += ']';
  deep += '}';
  std::string long_list = R"({"id":6,"op":"save_picture","args":["a.png",[)";
  // About 40 kB of text, far below the size bound: this message is refused for its 20000 separate
  // values.
  for (int i = 0; i < 20000; ++i) long_list += i == 0 ? "137" : ",0";
  long_list += "]]}";
  // When a message cannot be parsed, its id is still read from the start of the raw text, which
  // must have the exact form the page writes. A message cut short after {"id":7, is answered to 7,
  // but a space after the brace or an x after the digits leaves no id.
  const Case cases[] = {
      {R"({"id":1,"op":"compute","args":[{}]})", "1", ""},
      {R"({"id":2,"op":"schema"})", "2", ""},  // no arguments: none
      // Beyond the size, whatever follows: the id at the start still answers.
      {R"({"id":3,"op":"save_picture","args":["a.png",")" + big_picture + "\"]}", "3", "request.too_large"},
      {R"({"id":4,"op":"compute","args":[{"a":"\ud800"}]})", "4", "request.bad_json"},  // a lone surrogate
      {deep, "5", "request.json_limit"},
      {long_list, "6", "request.json_limit"},  // the old byte list of a 20 kB picture
      {R"({"id":7,"op":"compute","args":[)", "7", "request.bad_json"},  // cut short
      {R"({"id":8,"args":[]})", "8", "request.no_operation"},
      {R"({"id":9,"op":7})", "9", "request.no_operation"},
      {R"({"id":10,"op":"compute","args":{"raw":{}}})", "10", "request.args_not_list"},
      {R"({"id":-11,"op":"x","args":[)", "-11", "request.bad_json"},
      // No id to read: answered to nobody (null), never run.
      {"not json", "null", "request.bad_json"},
      {"", "null", "request.bad_json"},
      {"[1,2]", "null", "request.bad_json"},
      {R"({"op":"compute","args":[{}]})", "null", ""},
      {R"({"id":"12","op":"compute"})", "null", ""},
      {R"({"id":1234567890123456,"op":"x","args":[)", "null", "request.bad_json"},  // no safe integer
      {R"({"id":12x,"op":"x"})", "null", "request.bad_json"},
      {R"({ "id":13,"op":"x","args":[)", "null", "request.bad_json"},  // not as the page writes it
  };
  for (const Case& c : cases) {
    const BridgeRequest request = read_bridge_message(c.text);
    // Some cases run to megabytes, so failure output shows only the first 60 bytes.
    const std::string shown = c.text.substr(0, 60);
    EXPECT_EQ(request.id, c.id) << shown;
    if (c.code.empty()) {
      // The refusal's text is read only if the check fails, which is just when a refusal exists.
      EXPECT_FALSE(request.refusal) << shown << ": " << request.refusal->text;
      // A message without arguments must still yield a list, which is the form run_call accepts.
      EXPECT_TRUE(request.args.is_array()) << shown;
      continue;
    }
    // An assertion, not an expectation: the lines below read the refusal and must not run without
    // one.
    ASSERT_TRUE(request.refusal) << shown;
    EXPECT_EQ(request.refusal->status, CallOutcome::Status::refused) << shown;
    EXPECT_EQ(request.refusal->code, c.code) << shown;
    EXPECT_FALSE(request.refusal->text.empty()) << shown;
  }
  // The size refusal names the bound in KB.
  EXPECT_EQ(read_bridge_message(std::string(kMaxBridgeMessageBytes + 1, ' ')).refusal->args,
            (Json{{"kb", 24576}}));
}

TEST(BridgeMessage, APictureOfSeveralMegabytesAsBase64CrossesWhole) {
  // 6 MB of PNG is 8 MB of base64: one string value, within every bound.
  const std::string png_text = "iVBORw0KGgo" + std::string(8u << 20, 'A');
  // The 8 MB arrive as a single value, so the limit that stops the 40 kB list of numbers above
  // does not apply. Comparing the full arguments shows that nothing was cut, the file name outside
  // ASCII included.
  const BridgeRequest request =
      read_bridge_message(R"({"id":41,"op":"save_picture","args":["图.png",")" + png_text + "\"]}");
  ASSERT_FALSE(request.refusal) << request.refusal->text;
  EXPECT_EQ(request.id, "41");
  EXPECT_EQ(request.op, "save_picture");
  EXPECT_EQ(request.args, Json::array({"图.png", png_text}));
}

}  // namespace
}  // namespace trevna::shell
