// The command-line front doors of the shells:
//   (no argument)                   the native window
//   --serve [--port N] [--open]     the page over HTTP on 127.0.0.1 (any free port
//                                   unless N is given; --open starts the desktop's browser)
//   --smoke [--screenshot FILE]     the window until the page shows its first
//                                   computed result (exit 0) or 30 s pass (exit 1)
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "shell/bridge.h"

namespace trevna::shell {

// Runs the shell the arguments (those after the program name) ask for, on the
// page web_folder/index.html. Returns the exit status; 2 with a usage line for
// arguments it does not understand.
int run_front_door(const Bridge& bridge, const std::string& title, const std::filesystem::path& web_folder,
                   std::span<const std::string_view> arguments);

}  // namespace trevna::shell
