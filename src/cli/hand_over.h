// The window and browser front doors live in a separate program, trevna-shell,
// so that the command-line doors never load the desktop libraries. trevna
// hands those doors over to it with the same arguments.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace trevna::cli {

inline constexpr std::string_view SHELL_PROGRAM = "trevna-shell";

// The shell program for a trevna in `program_folder`: beside it (build tree)
// or in <prefix>/<helper folder> for an installed <prefix>/bin/trevna.
std::optional<std::filesystem::path> shell_program_for(const std::filesystem::path& program_folder);

// Replaces this process with the shell program, same arguments. Returns only
// when that fails: 2, with the reason on stderr.
int hand_over_to_shell(char** argv);

}  // namespace trevna::cli
