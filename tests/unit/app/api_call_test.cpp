/*
 * Drives the bridge through Api::call, which takes an operation name and a JSON array of
 * arguments. Two kinds of failure are told apart: an operation that runs and fails returns an
 * object with ok false, while a call that cannot be dispatched throws InputError. Each Api gets a
 * folder that is already gone at its first call, since the temporary TempDir dies at the end of
 * the declaration. The quit tests run in child processes, because a successful quit ends the
 * process.
 */
#include "base/errors.h"
#include "unit/app/app_testing.h"

namespace trevna::app::testing {
namespace {

// Passes only when the call throws InputError with exactly this described text. Another exception
// type is not caught here and ends the test as failed, while a plain return adds a failure and
// lets the later checks run.
void expect_refused(Api& api, std::string_view op, const Json& args, std::string_view message) {
  try {
    api.call(op, args);
    ADD_FAILURE() << op << " " << args.dump() << " was accepted";
  } catch (const InputError& e) {
    EXPECT_EQ(e.describe(), message);
  }
}

TEST(ApiCall, DispatchesByNameWithPositionalArgumentsAndDefaults) {
  Api api(TempDir().path());
  EXPECT_EQ(
      api.call("preset", Json::array({"x"})),
      (Json{
          {"ok", false}, {"error", "未知情景：x"}, {"code", "scenario.unknown"}, {"args", {{"name", "x"}}}}));
  // Null stands for an empty argument list, so the defaults apply.
  EXPECT_EQ(api.call("i18n", nullptr), (Json{{"ok", true}, {"lang", "zh"}, {"table", Json::object()}}));
  EXPECT_EQ(api.call("field_options", Json::array())["options"]["wacc_ccy"].size(), 2u);
  EXPECT_EQ(api.call("field_options", Json::array({"Kyrgyzstan"}))["options"]["wacc_ccy"].size(), 3u);
  EXPECT_EQ(api.call("current_file", Json::array()), (Json{{"ok", true}, {"path", nullptr}, {"name", ""}}));
  // Texts: null is empty, numbers their JSON text.
  EXPECT_EQ(api.call("preset", Json::array({7}))["error"], "未知情景：7");
  EXPECT_EQ(api.call("wacc_data", Json::array({0}))["source"], "fallback");
}

TEST(ApiCall, UnknownOperationsAndBadArgumentsFailTheCall) {
  Api api(TempDir().path());
  expect_refused(api, "launch", Json::array(), "AttributeError: 未知操作：launch");
  expect_refused(api, "_live", Json::array(), "AttributeError: 未知操作：_live");
  expect_refused(api, "compute", Json::array(), "TypeError: compute(raw) 缺少参数 raw");
  expect_refused(api, "schema", Json::array({1}), "TypeError: schema() 最多接受 0 个参数，收到 1 个");
  // Only values is reported: "a" fills name, and overwrite has a default.
  expect_refused(api, "save_profile", Json::array({"a"}),
                 "TypeError: save_profile(name, values, overwrite=true) 缺少参数 values");
  expect_refused(api, "load_profile", Json::array({Json::object()}),
                 "TypeError: load_profile(pid) 的参数 pid 应为文本");
  expect_refused(api, "defaults", Json::object(), "TypeError: 参数应为 JSON 数组");
}

// No dialogs are set here, and the refusal comes back as an answer, not as an exception.
TEST(ApiCall, NoWindowMeansTheDialogsRefuse) {
  Api api(TempDir().path());
  EXPECT_EQ(api.call("save_to_file", Json::array({Json::object()})),
            (Json{{"ok", false},
                  {"error", "窗口未就绪"},
                  {"code", "dialog.window_not_ready"},
                  {"args", Json::object()}}));
  EXPECT_EQ(api.call("open_file", Json::array()), (Json{{"ok", false},
                                                        {"error", "窗口未就绪"},
                                                        {"code", "dialog.window_not_ready"},
                                                        {"args", Json::object()}}));
}

// The child exits with 3 if the answer is wrong or takes over 100 ms, and with 4 if it is still
// alive five seconds later. The window must close after "answered" is printed, at least 200 ms
// after the answer, or the stderr pattern does not match.
TEST(Quit, AnswersAtOnceThenClosesTheWindowAndEndsWithZero) {
  EXPECT_EXIT(
      {
        Api api(TempDir().path());
        api.set_dialogs(std::make_shared<FakeDialogs>());
        const auto start = std::chrono::steady_clock::now();
        const Json answer = api.call("quit", Json::array());
        const auto waited = std::chrono::steady_clock::now() - start;
        if (answer != Json{{"ok", true}} || waited > std::chrono::milliseconds(100)) std::_Exit(3);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the window is still open
        std::fputs("answered\n", stderr);
        std::this_thread::sleep_for(std::chrono::seconds(5));
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(0), "answered\nwindow closed");
}

TEST(Quit, EndsTheProcessWithoutAWindowToo) {
  EXPECT_EXIT(
      {
        Api api(TempDir().path());
        api.call("quit", Json::array());
        std::this_thread::sleep_for(std::chrono::seconds(5));
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace trevna::app::testing
