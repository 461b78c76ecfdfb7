// The command line of the trevna program: a table of front doors by first
// argument, so that further commands are one entry each.
#pragma once

#include <span>
#include <string_view>

namespace trevna::app {

// Arguments after the command's own name; argv0 is the program path.
using CommandMain = int (*)(const char* argv0, std::span<char* const> args);

struct Command {
  std::string_view name;  // the first argument; empty for none
  std::string_view usage;
  CommandMain run;
};
extern const std::span<const Command> COMMANDS;

// Runs the self-check when "--selftest" is one of the arguments, otherwise the
// command named by argv[1] (or the one without a name).
int run_cli(int argc, char** argv);

// The front doors themselves.
int print_headline(const char* argv0, std::span<char* const> args);  // default model's headline metrics
int run_model(const char* argv0, std::span<char* const> args);       // overrides on stdin -> record on stdout
int run_call(const char* argv0, std::span<char* const> args);        // OP [JSON-ARG ...] -> result on stdout
int run_export(const char* argv0, std::span<char* const> args);      // form values -> workbook, no dialog
int run_selftest(const char* argv0, std::span<char* const> args);    // the self-check

}  // namespace trevna::app
