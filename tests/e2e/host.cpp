// The program the end-to-end tests drive until `trevna` itself opens the
// shells: the same front doors on the real page and bridge object.
#include "app/cli.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  if (const auto status = trevna::shell::run_shell_command(argc, argv)) return *status;
  return trevna::app::run_cli(argc, argv);
}
