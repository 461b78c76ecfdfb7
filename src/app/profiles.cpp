// Profiles, the autosaved last session and project files: JSON records of the
// page's form values. The values are stored as the page sends them.
#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "app/answers.h"
#include "app/api.h"
#include "app/app_info.h"
#include "app/files.h"
#include "app/i18n.h"
#include "engine/errors.h"
#include "schema/text.h"

namespace trevna::app {
namespace {

constexpr std::string_view kLastSession = "_last_session.json";
constexpr std::string_view kProjectExt = ".trevnamodel";
constexpr std::string_view kProjectName = "Trevna 测算项目.trevnamodel";
constexpr std::string_view kRemovedFromIds = "\\/:*?\"<>|";

Json values_or_empty(const Json& values) {
  return values.is_null() ? Json::object() : values;
}

std::string text_or(const Json& record, std::string_view key, std::string fallback) {
  if (!record.is_object()) return fallback;
  auto it = record.find(key);
  return (it != record.end() && it->is_string()) ? it->get<std::string>() : fallback;
}

// The profile file of an id, or nullopt for an id that names no file of the folder.
std::optional<std::filesystem::path> profile_file(std::string_view pid) {
  if (!safe_file_stem(pid)) return std::nullopt;
  return _profile_dir() / path_of(std::string(pid) + ".json");
}

std::filesystem::path desktop() {
  return home_folder() / "Desktop";
}

std::string file_name(const std::filesystem::path& path) {
  return path_text(path.filename());
}

}  // namespace

Json Api::profiles() {
  struct Item {
    std::string id, name, saved_at;
  };
  std::vector<Item> items;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(_profile_dir(), ec)) {
    const std::string name = file_name(entry.path());
    if (!name.ends_with(".json") || name.starts_with("_")) continue;
    Json record;
    try {
      record = read_json_file(entry.path());
    } catch (const InputError&) {
      continue;
    }
    if (!record.is_object()) continue;
    const std::string id = name.substr(0, name.size() - 5);
    items.push_back({id, text_or(record, "name", id), text_or(record, "savedAt", "")});
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return a.saved_at > b.saved_at; });
  Json list = Json::array();
  for (const auto& item : items)
    list.push_back({{"id", item.id}, {"name", item.name}, {"savedAt", item.saved_at}});
  return {{"ok", true}, {"items", std::move(list)}};
}

Json Api::save_profile(std::string_view name_in, const Json& values) {
  const std::string name(schema::trim(name_in));
  if (name.empty()) return failure("名称不能为空");
  std::string id;
  for (char c : name)
    if (kRemovedFromIds.find(c) == std::string_view::npos) id += c;
  id = std::string(schema::trim(id));
  if (id.empty() || !safe_file_stem(id)) id = "记录";
  const std::string saved_at = local_time_text();
  const Json record = {
      {"name", name}, {"savedAt", saved_at}, {"version", APP_VERSION}, {"values", values_or_empty(values)}};
  write_file_atomic(_profile_dir() / path_of(id + ".json"), json_text(record, 1));
  return {{"ok", true}, {"id", id}, {"item", {{"id", id}, {"name", name}, {"savedAt", saved_at}}}};
}

Json Api::load_profile(std::string_view pid) {
  const auto file = profile_file(pid);
  std::error_code ec;
  if (!file || !std::filesystem::is_regular_file(*file, ec)) return failure("记录不存在");
  const Json record = read_json_file(*file);
  Json values = record.is_object() && record.contains("values") ? record["values"] : Json::object();
  return {{"ok", true}, {"name", text_or(record, "name", std::string(pid))}, {"values", std::move(values)}};
}

Json Api::delete_profile(std::string_view pid) {
  if (const auto file = profile_file(pid)) {
    std::error_code ec;
    std::filesystem::remove(*file, ec);
  }
  return {{"ok", true}};
}

Json Api::autosave(const Json& values) {
  try {
    const Json record = {{"savedAt", local_time_text(true)}, {"values", values_or_empty(values)}};
    write_file_atomic(_profile_dir() / path_of(std::string(kLastSession)), json_text(record, -1));
  } catch (const std::exception& e) {
    return failure(e.what());
  }
  return {{"ok", true}};
}

Json Api::last_session() {
  const Json not_found = {{"ok", false}};
  try {
    const std::filesystem::path file = _profile_dir() / path_of(std::string(kLastSession));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return not_found;
    const Json record = read_json_file(file);
    if (!record.is_object()) return not_found;
    Json values = record.contains("values") ? record["values"] : Json::object();
    return {{"ok", true}, {"values", std::move(values)}, {"savedAt", text_or(record, "savedAt", "")}};
  } catch (const std::exception&) {
    return not_found;
  }
}

Json Api::write_project(const std::filesystem::path& path, const Json& values, std::string& saved_at) {
  saved_at = local_time_text();
  const Json record = {{"app", app_name_},
                       {"version", APP_VERSION},
                       {"savedAt", saved_at},
                       {"values", values_or_empty(values)}};
  try {
    write_file_atomic(path, json_text(record, 1));
  } catch (const std::exception& e) {
    return failure("写入失败：" + std::string(e.what()));
  }
  return nullptr;
}

Json Api::save_to_file(const Json& values) {
  const std::shared_ptr<Dialogs> dialogs = dialogs_.load();
  if (!dialogs) return failure("窗口未就绪");
  std::optional<std::filesystem::path> chosen;
  try {
    chosen = dialogs->save_file(desktop(), std::string(kProjectName), {});
  } catch (const std::exception& e) {
    return failure("保存对话框失败：" + std::string(e.what()));
  }
  if (!chosen || chosen->empty()) return {{"ok", false}, {"cancelled", true}};
  std::filesystem::path path = *chosen;
  if (!path_text(path).ends_with(kProjectExt)) path += std::string(kProjectExt);
  std::string saved_at;
  if (Json failed = write_project(path, values, saved_at); !failed.is_null()) return failed;
  current_path_.store(std::make_shared<const std::filesystem::path>(path));
  return {{"ok", true}, {"path", path_text(path)}, {"name", file_name(path)}};
}

Json Api::save_current(const Json& values) {
  const std::shared_ptr<const std::filesystem::path> current = current_path_.load();
  if (!current) return failure("还没有命名文件，请先「另存为」");
  std::string saved_at;
  if (Json failed = write_project(*current, values, saved_at); !failed.is_null()) return failed;
  return {{"ok", true}, {"path", path_text(*current)}, {"name", file_name(*current)}, {"savedAt", saved_at}};
}

Json Api::current_file() {
  const std::shared_ptr<const std::filesystem::path> current = current_path_.load();
  if (!current) return {{"ok", true}, {"path", nullptr}, {"name", ""}};
  Json answer = {{"ok", true}, {"path", path_text(*current)}, {"name", file_name(*current)}};
  // Until the user opens or saves another file, the page starts on the
  // project the program was started on.
  if (const auto start = start_project_.load(); start && (*start)["path"] == answer["path"]) {
    answer["values"] = (*start)["values"];
    answer["savedAt"] = (*start)["savedAt"];
  }
  return answer;
}

Json Api::open_file() {
  const std::shared_ptr<Dialogs> dialogs = dialogs_.load();
  if (!dialogs) return failure("窗口未就绪");
  const std::vector<FileFilter> filters = {
      {"Trevna 项目文件 (*.trevnamodel;*.json)", {"*.trevnamodel", "*.json"}},
      {"所有文件 (*.*)", {"*.*"}},
  };
  std::optional<std::filesystem::path> chosen;
  try {
    chosen = dialogs->open_file(desktop(), filters);
  } catch (const std::exception& e) {
    return failure("打开对话框失败：" + std::string(e.what()));
  }
  if (!chosen || chosen->empty()) return {{"ok", false}, {"cancelled", true}};
  return open_project(*chosen);
}

Json Api::open_project(const std::filesystem::path& path, bool at_start) {
  Json record;
  try {
    record = read_json_file(path);
  } catch (const std::exception& e) {
    return failure("读取失败：" + std::string(e.what()));
  }
  if (!record.is_object() || !record.contains("values")) return failure("不是本模型的项目文件");
  current_path_.store(std::make_shared<const std::filesystem::path>(path));
  Json answer = {{"ok", true},
                 {"path", path_text(path)},
                 {"name", file_name(path)},
                 {"values", record["values"]},
                 {"savedAt", text_or(record, "savedAt", "")}};
  if (at_start) start_project_.store(std::make_shared<const Json>(answer));
  return answer;
}

}  // namespace trevna::app
