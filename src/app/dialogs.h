// What the bridge needs from a window shell: native file dialogs and the
// window's end. The native window and the loopback HTTP shell implement it;
// with no shell attached the bridge has no Dialogs and the dialog-bound
// operations answer "窗口未就绪".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/errors.h"

namespace trevna::app {

struct FileFilter {
  std::string label;                  // e.g. "Excel 工作簿 (*.xlsx)"
  std::vector<std::string> patterns;  // e.g. {"*.xlsx"}
};

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A save dialog opened in `folder` with `file_name` suggested; the chosen
  // path, or nullopt when the user cancels. May throw InputError to refuse
  // with a message the operation reports.
  virtual std::optional<std::filesystem::path> save_file(const std::filesystem::path& folder,
                                                         const std::string& file_name,
                                                         const std::vector<FileFilter>& filters) = 0;
  // An open dialog in `folder`; the chosen path, or nullopt when cancelled.
  // May throw InputError to refuse with a message.
  virtual std::optional<std::filesystem::path> open_file(const std::filesystem::path& folder,
                                                         const std::vector<FileFilter>& filters) = 0;
  // Closes the window (called from quit's timer thread; must hop to the UI
  // thread itself). Failures are ignored by the caller.
  virtual void destroy_window() = 0;
  // Puts a PNG picture on the system clipboard. Shells without one refuse
  // with InputError.
  virtual void copy_picture(const std::string& png);
};

inline void Dialogs::copy_picture(const std::string&) {
  throw InputError("剪贴板", "此环境不能复制图片");
}

}  // namespace trevna::app
