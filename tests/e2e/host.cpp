// The program the end-to-end tests drive: the shells' front doors exactly as
// `trevna` opens them, on the real page, with the bridge plus two test-only
// operations: `test_echo(value, delay_ms)` answers {"echo": value} after the
// delay, and `test_fail(message)` fails with the message.
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/errors.h"
#include "shell/front_door.h"

#ifdef TREVNA_HOST_REAL_API
#include "app/api.h"
#endif

namespace {

#ifndef TREVNA_HOST_REAL_API
// Until the bridge object is built in: answers the three operations the page
// starts with.
class StandInApi {
 public:
  explicit StandInApi(std::filesystem::path) {}
  trevna::Json call(std::string_view op, const trevna::Json&) {
    if (op == "schema") return {{"appName", "Trevna Financial Model v3.7.8（general）"}, {"version", "3.7.8"}};
    if (op == "defaults") return {{"ok", true}, {"values", trevna::Json::object()}};
    if (op == "compute")
      return {{"ok", true},
              {"elapsed", 0.01},
              {"cards",
               {{{"key", "irr_project"}, {"label", "项目IRR"}, {"label_en", "Project IRR"}, {"cat", "收益"},
                 {"cat_en", "Returns"}, {"unit", ""}, {"unit_en", ""}, {"text", "7.12%"}}}}};
    throw trevna::InputError("未知操作", std::string(op));
  }
  void set_dialogs(std::shared_ptr<trevna::app::Dialogs>) {}
};
using Api = StandInApi;
#else
using Api = trevna::app::Api;
#endif

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path source = TREVNA_SOURCE_DIR;
  Api api(source);
  trevna::shell::Bridge bridge = trevna::shell::bridge_of(api);
  bridge.call = [inner = bridge.call](std::string_view op, const trevna::Json& args) -> trevna::Json {
    if (op == "test_echo") {
      if (args.size() > 1) std::this_thread::sleep_for(std::chrono::milliseconds(args[1].get<int>()));
      return {{"echo", args.empty() ? trevna::Json() : args[0]}};
    }
    if (op == "test_fail") throw std::runtime_error(args.empty() ? "test_fail" : args[0].get<std::string>());
    return inner(op, args);
  };
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  return trevna::shell::run_front_door(bridge, "Trevna", source / "web", arguments);
}
