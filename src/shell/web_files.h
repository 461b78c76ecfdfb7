// Static files of the page for the HTTP shell: a request path maps to a
// regular file inside the web folder or to nothing.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace trevna::shell {

// The file a decoded request path names inside `root`: "/" is index.html.
// Nothing for a path with an empty, "." or ".." segment, a backslash or a NUL,
// for a missing file or a folder, and for anything that resolves (through
// links too) outside `root`.
std::optional<std::filesystem::path> web_file(const std::filesystem::path& root,
                                              std::string_view request_path);

// The Content-Type of a page file by its extension.
std::string_view content_type(const std::filesystem::path& file);

}  // namespace trevna::shell
