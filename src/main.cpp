// The trevna program: without a command it opens the window (or, with
// --serve, the page over loopback HTTP); the other commands are in app/cli.cpp.
#include "app/cli.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  if (const auto status = trevna::shell::run_shell_command(argc, argv)) return *status;
  return trevna::app::run_cli(argc, argv);
}
