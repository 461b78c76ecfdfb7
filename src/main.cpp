// The trevna program: the command-line front doors (app/cli.cpp). The window
// and browser doors are handed over to trevna-shell, so that this program
// never loads the desktop libraries.
#include "app/cli.h"

int main(int argc, char** argv) {
  return trevna::app::run_cli(argc, argv);
}
