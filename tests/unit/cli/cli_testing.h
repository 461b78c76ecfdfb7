// Running the trevna program of the build as a separate process.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"

namespace trevna::cli::testing {

struct Outcome {
  int status;
  std::string out, err;
};

inline std::string shell_quoted(std::string_view arg) {
  std::string q = "'";
  for (char c : arg) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs the program with `args`, the file `stdin_path` on its stdin (a device
// or a FIFO as well as a file).
inline Outcome run_with_stdin(const std::vector<std::string>& args, const std::filesystem::path& stdin_path) {
  trevna::testing::TempDir folder;
  const auto err_file = folder.path() / "stderr";
  std::string command = shell_quoted(TREVNA_PROGRAM);
  for (const auto& a : args) {
    command += ' ';
    command += shell_quoted(a);
  }
  command += " <";
  command += shell_quoted(stdin_path.string());
  command += " 2>";
  command += shell_quoted(err_file.string());
  Outcome r{};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("popen failed");
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
  const int status = ::pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream in(err_file);
  std::stringstream text;
  text << in.rdbuf();
  r.err = text.str();
  return r;
}

// Runs the program with `args`, `input` on its stdin.
inline Outcome run(const std::vector<std::string>& args, const std::string& input = {}) {
  trevna::testing::TempDir folder;
  const auto in_file = folder.path() / "stdin";
  trevna::testing::write_file(in_file, input);
  return run_with_stdin(args, in_file);
}

}  // namespace trevna::cli::testing
