// Starting the desktop's browser on a URL that carries a secret.
#pragma once

#include <filesystem>
#include <string>

namespace trevna::shell {

// Writes a page only this user can read that forwards to `url`, and asks the
// desktop (xdg-open) to open that page, so the URL with its token never
// appears on a command line other processes can list. Returns the page's
// folder, which the caller removes at the end; throws std::runtime_error with a
// message when the page cannot be written or xdg-open cannot be started.
std::filesystem::path open_in_browser(const std::string& url);

}  // namespace trevna::shell
