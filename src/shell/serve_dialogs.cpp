#include "shell/serve_dialogs.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "app/app_info.h"
#include "base/errors.h"
#include "schema/messages.h"

namespace trevna::shell {

namespace {

// Numbered names tried after the proposed one is taken.
constexpr int kMaxNumberedNames = 999;

// A failed check counts as no folder. When HOME is unset, empty or not a folder, the current
// folder is used.
std::filesystem::path existing_folder(const std::filesystem::path& folder) {
  std::error_code error;
  if (!folder.empty() && std::filesystem::is_directory(folder, error)) return folder;
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0' && std::filesystem::is_directory(home, error)) return home;
  return std::filesystem::current_path();
}

}  // namespace

std::optional<std::filesystem::path> ServeDialogs::save_file(const std::filesystem::path& folder,
                                                             const std::string& file_name,
                                                             const std::vector<app::FileFilter>&) {
  const auto base = existing_folder(folder);
  // Only the name part: the proposal never picks another folder. A control
  // character (a NUL cuts the name short for the system) is refused.
  for (const char ch : file_name)
    if (const auto c = static_cast<unsigned char>(ch); c < 0x20 || c == 0x7f)
      throw schema::message_error("ValueError", schema::msg::kProfileNameControl);
  const std::filesystem::path name = app::path_of(file_name).filename();
  if (name.empty()) throw InputError("保存", "没有可用的文件名");
  const std::string stem = app::path_text(name.stem());
  const std::string extension = app::path_text(name.extension());
  auto target = base / name;
  const auto taken = [&] {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(target, error);
    // A name whose state cannot be told is not free either.
    return std::filesystem::exists(status) || (error && error != std::errc::no_such_file_or_directory);
  };
  for (int n = 2; taken(); ++n) {
    if (n > kMaxNumberedNames)
      throw schema::message_error(
          "FileExistsError", schema::msg::kNoFreeName,
          {{"folder", app::path_text(base)}, {"name", app::path_text(name)}, {"tries", kMaxNumberedNames}});
    target = base / app::path_of(stem + " (" + std::to_string(n) + ")" + extension);
  }
  return target;
}

std::optional<std::filesystem::path> ServeDialogs::open_file(const std::filesystem::path&,
                                                             const std::vector<app::FileFilter>&) {
  throw InputError("浏览器模式",
                   "浏览器模式不能选择本机文件；请不带 --serve 启动 trevna，在窗口中打开项目文件");
}

}  // namespace trevna::shell
