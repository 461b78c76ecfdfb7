// Native GTK file choosers for the bridge. Called from a bridge call's worker
// thread: the chooser runs on the main thread, and the caller waits for the
// answer.
#pragma once

#include <memory>

#include "app/dialogs.h"

namespace trevna::shell {

struct WindowState;

class GtkDialogs final : public app::Dialogs {
 public:
  explicit GtkDialogs(std::shared_ptr<WindowState> state);

  // Cancel or closing the chooser answers nullopt; a closed window refuses
  // with InputError.
  std::optional<std::filesystem::path> save_file(const std::filesystem::path& folder,
                                                 const std::string& file_name,
                                                 const std::vector<app::FileFilter>& filters) override;
  std::optional<std::filesystem::path> open_file(const std::filesystem::path& folder,
                                                 const std::vector<app::FileFilter>& filters) override;
  // Destroys the window on the main thread and waits (two seconds at most)
  // until it is gone.
  void destroy_window() override;
  // Puts the picture on the clipboard from the main thread and waits (five
  // seconds at most); a picture GTK cannot read refuses with InputError.
  void copy_picture(const std::string& png) override;

 private:
  std::shared_ptr<WindowState> state_;
};

}  // namespace trevna::shell
