// Dialogs of the HTTP shell, where no native dialog can be shown: a save goes
// to the proposed place, an open is refused.
#pragma once

#include "app/dialogs.h"

namespace trevna::shell {

class ServeDialogs final : public app::Dialogs {
 public:
  // The proposed folder (the home folder when it is not an existing folder)
  // joined with the proposed name; a name that is taken gets " (2)", " (3)"…
  // before its extension, so no earlier file is replaced. Throws InputError
  // for a name with a control character, and when " (999)" is taken too.
  std::optional<std::filesystem::path> save_file(const std::filesystem::path& folder,
                                                 const std::string& file_name,
                                                 const std::vector<app::FileFilter>& filters) override;
  // Always throws InputError: choosing a local file needs the window.
  std::optional<std::filesystem::path> open_file(const std::filesystem::path& folder,
                                                 const std::vector<app::FileFilter>& filters) override;
  // Nothing to close: quit ends the process itself.
  void destroy_window() override {}
};

}  // namespace trevna::shell
