#include "shell/serve_dialogs.h"

#include <cstdlib>
#include <string>
#include <system_error>

#include "base/errors.h"

namespace trevna::shell {

namespace {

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
  // Only the name part: the proposal never picks another folder.
  const std::filesystem::path name = std::filesystem::path(file_name).filename();
  if (name.empty()) throw InputError("保存", "没有可用的文件名");
  const std::string stem = name.stem().string();
  const std::string extension = name.extension().string();
  std::error_code error;
  auto target = base / name;
  for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(target, error)); ++n)
    target = base / (stem + " (" + std::to_string(n) + ")" + extension);
  return target;
}

std::optional<std::filesystem::path> ServeDialogs::open_file(const std::filesystem::path&,
                                                             const std::vector<app::FileFilter>&) {
  throw InputError("浏览器模式",
                   "浏览器模式不能选择本机文件；请不带 --serve 启动 trevna，在窗口中打开项目文件");
}

}  // namespace trevna::shell
