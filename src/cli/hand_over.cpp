/*
 * Looks for the shell program near the running binary and replaces the current process with it;
 * both ways this can fail end in a message on stderr and status 2.
 */
#include "cli/hand_over.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <system_error>

#include "app/app_info.h"

#ifndef TREVNA_HELPER_DIR
#define TREVNA_HELPER_DIR "lib/trevna"
#endif

namespace trevna::cli {

// The doors are written in the bridge's own terms.
using namespace app;

std::optional<std::filesystem::path> shell_program_for(const std::filesystem::path& program_folder) {
  // Order decides: a copy beside the program wins over the one in the helper folder.
  const std::filesystem::path candidates[] = {
      program_folder / SHELL_PROGRAM,
      program_folder.parent_path() / TREVNA_HELPER_DIR / SHELL_PROGRAM,
  };
  for (const auto& candidate : candidates) {
    // With an error_code, a path that cannot be examined counts as no match instead of throwing.
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

int hand_over_to_shell(char** argv) {
  const std::filesystem::path folder = program_folder(argv[0]);
  const auto shell = shell_program_for(folder);
  if (!shell) {
    std::cerr << "找不到窗口程序 " << SHELL_PROGRAM << "（应在 " << path_text(folder) << " 或 "
              << path_text(folder.parent_path() / TREVNA_HELPER_DIR)
              << "）；命令行操作仍可使用，见 trevna --help\n";
    return 2;
  }
  // argv[0] stays as typed, so the window keeps the program's own name.
  ::execv(shell->c_str(), argv);
  // A successful execv does not return, so getting here already means failure.
  std::cerr << "无法启动窗口程序 " << path_text(*shell) << "：" << std::strerror(errno) << '\n';
  return 2;
}

}  // namespace trevna::cli
