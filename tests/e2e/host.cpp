// The program the end-to-end tests drive: the shells' front doors exactly as
// `trevna` opens them, on the real page and bridge object, plus two test-only
// operations: `test_echo(value, delay_ms)` answers {"echo": value} after the
// delay, and `test_fail(message)` fails with the message.
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "app/api.h"
#include "shell/front_door.h"

int main(int argc, char** argv) {
  const std::filesystem::path source = TREVNA_SOURCE_DIR;
  trevna::app::Api api(source);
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
  return trevna::shell::run_front_door(bridge, api.app_name(), source / "web", arguments);
}
