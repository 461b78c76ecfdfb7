#include "shell/program.h"

#include <filesystem>
#include <iostream>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/api.h"
#include "app/app_info.h"
#include "shell/front_door.h"

namespace trevna::shell {

int run_shell_program(int argc, char** argv) {
  std::vector<std::string_view> arguments(argv + std::min(argc, 1), argv + argc);
  app::Api api(app::asset_base_folder(argc > 0 ? argv[0] : ""));
  if (!arguments.empty() && !arguments.front().empty() && arguments.front().front() != '-') {
    // A project file, as the file manager passes it: opened before the window
    // shows, so that a file that cannot be read is reported here.
    std::error_code ec;
    std::filesystem::path file = app::path_of(arguments.front());
    if (auto absolute = std::filesystem::absolute(file, ec); !ec) file = absolute;
    const Json opened = api.open_project(file, true);
    if (opened.value("ok", false) != true) {
      std::cerr << app::path_text(file) << "：" << opened.value("error", "") << '\n';
      return 2;
    }
    arguments.erase(arguments.begin());
  }
  return run_front_door(bridge_of(api), api.app_name(), api.asset_base() / "web", arguments);
}

}  // namespace trevna::shell
