// The shell program trevna-shell: the window and browser front doors, which
// the trevna program hands over to (same arguments).
#pragma once

namespace trevna::shell {

// Creates the bridge object on the program's asset folder and runs the shell
// the arguments ask for: the window (on a project file when the first
// argument names one), --serve or --smoke. Returns the exit status: 2 for a
// project file that cannot be opened or arguments it does not understand.
int run_shell_program(int argc, char** argv);

}  // namespace trevna::shell
