#include "shell/program.h"

#include <string_view>
#include <vector>

#include "app/api.h"
#include "app/app_info.h"
#include "shell/front_door.h"

namespace trevna::shell {

std::optional<int> run_shell_command(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
  for (const auto argument : arguments)
    if (argument == "--selftest") return std::nullopt;
  if (!is_front_door(arguments.empty() ? std::string_view() : arguments.front())) return std::nullopt;
  app::Api api(app::asset_base_folder(argc > 0 ? argv[0] : ""));
  return run_front_door(bridge_of(api), api.app_name(), api.asset_base() / "web", arguments);
}

}  // namespace trevna::shell
