// trevna-shell: the window and browser front doors of trevna, which hands
// them over to this program with its own arguments.
#include "shell/program.h"

int main(int argc, char** argv) {
  return trevna::shell::run_shell_program(argc, argv);
}
