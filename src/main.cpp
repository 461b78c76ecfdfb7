// The trevna program: the command-line front doors (cli/cli.cpp). The window
// and browser doors are handed over to trevna-shell, so that this program
// never loads the desktop libraries.
#include "cli/cli.h"

int main(int argc, char** argv) {
  return trevna::cli::run_cli(argc, argv);
}
