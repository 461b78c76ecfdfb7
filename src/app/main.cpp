// The trevna program; its commands are listed in app/cli.cpp.
#include "app/cli.h"

int main(int argc, char** argv) {
  return trevna::app::run_cli(argc, argv);
}
