// The shells as commands of the trevna program.
#pragma once

#include <optional>

namespace trevna::shell {

// When the arguments ask for a shell (none, "--serve …" or "--smoke …") and
// not for the self-check: creates the bridge object on the program's asset
// folder, runs the shell and returns its exit status. Otherwise nullopt, and
// the program's other commands take the arguments.
std::optional<int> run_shell_command(int argc, char** argv);

}  // namespace trevna::shell
