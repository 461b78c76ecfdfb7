// The command line of the trevna program: a table of front doors by first
// argument, so that further commands are one entry each.
#pragma once

#include <span>
#include <string_view>

namespace trevna::cli {

// Arguments after the command's own name; argv0 is the program path.
using CommandMain = int (*)(const char* argv0, std::span<char* const> args);

struct Command {
  std::string_view name;  // the first argument
  std::string_view usage;
  std::string_view summary;  // Chinese / English
  CommandMain run;
};
extern const std::span<const Command> COMMANDS;

// Runs the self-check when "--selftest" is one of the arguments; hands the
// window and browser doors (no argument, --serve, --smoke, a project file)
// over to the shell program; otherwise runs the command named by argv[1].
int run_cli(int argc, char** argv);

// True when the arguments after the program name ask for the window or the
// browser mode: none, "--serve …", "--smoke …" or a project file to open.
bool opens_shell(std::span<char* const> args);

// The front doors themselves.
int print_headline(const char* argv0, std::span<char* const> args);  // default model's headline metrics
int run_model(const char* argv0, std::span<char* const> args);       // overrides on stdin -> record on stdout
int run_call(const char* argv0, std::span<char* const> args);        // OP [JSON-ARG ...] -> result on stdout
int run_export(const char* argv0, std::span<char* const> args);      // form values -> workbook, no dialog
int run_solve(const char* argv0, std::span<char* const> args);  // form values, target, driver -> solve answer
int run_selftest(const char* argv0, std::span<char* const> args);       // the self-check
int run_batch_command(const char* argv0, std::span<char* const> args);  // JSON lines -> answer lines
int run_risk_command(const char* argv0, std::span<char* const> args);   // Monte Carlo risk analysis
int print_help(const char* argv0, std::span<char* const> args);         // every front door
int print_version(const char* argv0, std::span<char* const> args);

}  // namespace trevna::cli
