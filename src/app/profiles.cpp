// Profiles, the autosaved last session and project files: JSON records of the
// page's form values. The values are stored as the page sends them.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/answers.h"
#include "app/api.h"
#include "app/app_info.h"
#include "app/files.h"
#include "app/i18n.h"
#include "base/base64.h"
#include "base/environment.h"
#include "base/errors.h"
#include "base/json_parse.h"
#include "base/text.h"

namespace trevna::app {

namespace msg = schema::msg;
namespace {

constexpr std::string_view kLastSession = "_last_session.json";
constexpr std::string_view kProjectExt = ".trevnamodel";
constexpr std::string_view kProjectName = "Trevna 测算项目.trevnamodel";
// Characters that some file system refuses or treats specially in a name.
constexpr std::string_view kNotInPlainIds = "\\/:*?\"<>|~";
// The reserved name: it would be the autosave's own file.
constexpr std::string_view kReservedName = "_last_session";
// Longest profile name, in bytes of UTF-8 (file names stay well below 255 bytes).
constexpr std::size_t kMaxNameBytes = 150;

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
  if (!base::is_file_stem(pid)) return std::nullopt;
  return profile_dir() / path_of(std::string(pid) + ".json");
}

bool is_windows_device(std::string_view stem) {
  std::string upper;
  for (char c : stem.substr(0, stem.find('.')))
    upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  for (std::string_view device : {"CON", "PRN", "AUX", "NUL"})
    if (upper == device) return true;
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
         upper[3] <= '9';
}

// A name that can be its own file name on every platform: then the id is the
// name itself, as profiles were always stored.
bool plain_id(std::string_view name) {
  if (name.find_first_of(kNotInPlainIds) != std::string_view::npos) return false;
  if (name.starts_with('_') || name.starts_with('.') || name.ends_with('.') || name.ends_with(' '))
    return false;
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) return false;
  return !is_windows_device(name);
}

std::string hex_hash(std::string_view text) {
  // 64-bit FNV-1a: stable across platforms and runs.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, hash >>= 4) out[static_cast<std::size_t>(i)] = kDigits[hash & 0xf];
  return out;
}

// The id of a name that cannot be its own file name: the readable part of it
// and "~" with a hash of the whole name, so that distinct names never share a
// file ("A:B" and "AB", "." and "..").
std::string hashed_id(std::string_view name) {
  std::string readable;
  for (unsigned char c : name)
    if (c >= 0x20 && c != 0x7f && kNotInPlainIds.find(static_cast<char>(c)) == std::string_view::npos)
      readable += static_cast<char>(c);
  while (!readable.empty() && (readable.front() == '_' || readable.front() == '.' || readable.front() == ' '))
    readable.erase(0, 1);
  while (!readable.empty() && (readable.back() == '.' || readable.back() == ' ')) readable.pop_back();
  if (readable.empty() || is_windows_device(readable)) readable = "profile";
  return readable + "~" + hex_hash(name);
}

// The name stored in a profile file, or nullopt when the file holds none.
std::optional<std::string> stored_name(const std::filesystem::path& file) {
  try {
    const Json record = read_json_file(file);
    if (record.is_object())
      if (auto it = record.find("name"); it != record.end() && it->is_string()) return it->get<std::string>();
  } catch (const InputError&) {
  }
  return std::nullopt;
}

// A project record: an object whose "values" is an object of form values.
bool is_project_record(const Json& record) {
  if (!record.is_object()) return false;
  const auto it = record.find("values");
  return it != record.end() && it->is_object();
}

// "<project name>.trevnamodel" with the characters file systems refuse left
// out; the default name when nothing of it remains.
std::string project_file_name(std::string_view project) {
  std::string stem;
  for (unsigned char c : base::trim(project))
    if (c >= 0x20 && c != 0x7f &&
        std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) == std::string_view::npos)
      stem += static_cast<char>(c);
  while (!stem.empty() && (stem.front() == '.' || stem.front() == ' ')) stem.erase(0, 1);
  while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.pop_back();
  if (stem.size() > kMaxNameBytes) {
    std::size_t cut = kMaxNameBytes;
    while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;
    stem.resize(cut);
  }
  return stem.empty() ? std::string(kProjectName) : stem + std::string(kProjectExt);
}

// A chart picture is some 100 kB; anything far beyond is not one.
constexpr std::size_t kMaxPictureBytes = std::size_t{16} << 20;
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n";

std::filesystem::path desktop() {
  return base::home_folder() / "Desktop";
}

std::string file_name(const std::filesystem::path& path) {
  return path_text(path.filename());
}

// The reason of a failed step as another message's argument: the error's own
// message when it has a code, its text otherwise.
Json reason_of(const InputError& e) {
  return e.code().empty() ? Json(e.what()) : cause_of(e);
}

bool has_control(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7f;
  });
}

}  // namespace

Json Api::profiles() {
  struct Item {
    std::string id, name, saved_at;
  };
  std::vector<Item> items;
  Json damaged = Json::array();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(profile_dir(), ec)) {
    const std::string name = file_name(entry.path());
    if (!name.ends_with(".json") || name.starts_with("_")) continue;
    Json record;
    try {
      record = read_json_file(entry.path());
    } catch (const InputError&) {
      // Unreadable: set aside so that it neither hides among the profiles nor gets overwritten.
      if (const auto aside = set_aside(entry.path())) damaged.push_back(file_name(*aside));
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
  Json answer = {{"ok", true}, {"items", std::move(list)}};
  if (!damaged.empty()) answer["damaged"] = std::move(damaged);
  return answer;
}

Json Api::save_profile(std::string_view name_in, const Json& values, bool overwrite) {
  const std::string name(base::trim(name_in));
  if (name.empty()) return failure(msg::kProfileNameEmpty);
  if (name.size() > kMaxNameBytes) return failure(msg::kProfileNameTooLong, {{"max", kMaxNameBytes}});
  if (has_control(name)) return failure(msg::kProfileNameControl);
  std::string lower;
  for (char c : name) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
  if (lower == kReservedName || lower == std::string(kReservedName) + ".json")
    return failure(msg::kProfileNameReserved, {{"name", name}});
  if (!values.is_null() && !values.is_object()) return failure(msg::kValuesNotObject);

  // A file of another name already at the id (a case-folding file system, or
  // a hash that collides) is never replaced: the hashed form is tried, then the call fails.
  const std::filesystem::path dir = profile_dir();
  std::string id;
  bool exists = false;
  for (const std::string& candidate : {plain_id(name) ? name : hashed_id(name), hashed_id(name)}) {
    std::error_code ec;
    const std::filesystem::path file = dir / path_of(candidate + ".json");
    if (!std::filesystem::exists(file, ec)) {
      id = candidate;
      break;
    }
    if (stored_name(file) == name) {
      id = candidate;
      exists = true;
      break;
    }
  }
  if (id.empty()) return failure(msg::kProfileIdTaken);
  if (exists && !overwrite)
    return failure({{"ok", false}, {"exists", true}, {"id", id}}, msg::kProfileExists, {{"name", name}});
  const std::string saved_at = local_time_text();
  const Json record = {
      {"name", name}, {"savedAt", saved_at}, {"version", APP_VERSION}, {"values", values_or_empty(values)}};
  try {
    // Refused before anything is written when the profile list could not read it back.
    write_file_atomic(dir / path_of(id + ".json"), record_text(record, 1));
  } catch (const InputError& e) {
    return failure(e);
  }
  return {{"ok", true}, {"id", id}, {"item", {{"id", id}, {"name", name}, {"savedAt", saved_at}}}};
}

Json Api::load_profile(std::string_view pid) {
  const auto file = profile_file(pid);
  std::error_code ec;
  if (!file || !std::filesystem::is_regular_file(*file, ec)) return failure(msg::kProfileNotFound);
  Json record;
  try {
    record = read_json_file(*file);
  } catch (const InputError& e) {
    return failure(msg::kProfileDamaged, {{"reason", e.what()}});
  }
  if (!record.is_object()) return failure(msg::kProfileNotObject);
  Json values = record.contains("values") ? record["values"] : Json::object();
  if (!values.is_object()) return failure(msg::kProfileValuesNotObject);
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
    write_file_atomic(profile_dir() / path_of(std::string(kLastSession)), record_text(record, -1));
  } catch (const std::exception& e) {
    return failure(e, false);
  }
  return {{"ok", true}};
}

Json Api::last_session() {
  const Json not_found = {{"ok", false}};
  const std::filesystem::path file = profile_dir() / path_of(std::string(kLastSession));
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return not_found;
  const Json head = {{"ok", false}, {"damaged", true}};
  Json answer;
  try {
    const Json record = read_json_file(file);
    if (record.is_object()) {
      Json values = record.contains("values") ? record["values"] : Json::object();
      if (values.is_object())
        return {{"ok", true}, {"values", std::move(values)}, {"savedAt", text_or(record, "savedAt", "")}};
    }
    answer = failure(head, msg::kSessionNotRecord);
  } catch (const InputError& e) {
    answer = failure(head, msg::kSessionDamaged, {{"reason", e.what()}});
  }
  // A damaged autosave is set aside: the page starts from the defaults and says so.
  const auto aside = set_aside(file);
  answer["setAside"] = aside ? Json(path_text(*aside)) : Json(nullptr);
  return answer;
}

Json Api::write_project(const std::filesystem::path& path, const Json& values, std::string& saved_at) {
  saved_at = local_time_text();
  const Json record = {{"app", app_name_},
                       {"version", APP_VERSION},
                       {"savedAt", saved_at},
                       {"values", values_or_empty(values)}};
  try {
    write_file_atomic(path, record_text(record, 1));
  } catch (const InputError& e) {
    return failure(msg::kProjectWriteFailed, {{"reason", reason_of(e)}});
  } catch (const std::exception& e) {
    return failure(msg::kProjectWriteFailed, {{"reason", e.what()}});
  }
  return nullptr;
}

Json Api::save_to_file(const Json& values) {
  const std::shared_ptr<Dialogs> dialogs = dialogs_.load();
  if (!dialogs) return failure(msg::kWindowNotReady);
  std::optional<std::filesystem::path> chosen;
  try {
    chosen = dialogs->save_file(desktop(), std::string(kProjectName), {});
  } catch (const InputError& e) {
    return failure(msg::kSaveDialogFailed, {{"reason", reason_of(e)}});
  } catch (const std::exception& e) {
    return failure(msg::kSaveDialogFailed, {{"reason", e.what()}});
  }
  if (!chosen || chosen->empty()) return {{"ok", false}, {"cancelled", true}};
  std::filesystem::path path = *chosen;
  if (!path_text(path).ends_with(kProjectExt)) path += std::string(kProjectExt);
  std::string saved_at;
  if (Json failed = write_project(path, values, saved_at); !failed.is_null()) return failed;
  current_path_.store(std::make_shared<const std::filesystem::path>(path));
  return {{"ok", true}, {"path", path_text(path)}, {"name", file_name(path)}};
}

namespace {

// A picture the page made of a chart: PNG bytes as base64 text (how the
// window's page sends it) or as a list of byte values.
std::string png_of(const Json& bytes) {
  if (bytes.is_string()) {
    const auto& text = bytes.get_ref<const std::string&>();
    std::optional<std::string> data;
    if (text.size() <= (kMaxPictureBytes + 2) / 3 * 4) data = base::decode_base64(text);
    if (!data || data->empty()) refuse(msg::kPictureInvalid);
    if (!data->starts_with(kPngSignature)) refuse(msg::kPictureNotPng);
    return std::move(*data);
  }
  if (!bytes.is_array() || bytes.empty() || bytes.size() > kMaxPictureBytes) refuse(msg::kPictureInvalid);
  std::string data;
  data.reserve(bytes.size());
  for (const Json& b : bytes) {
    if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255)
      refuse(msg::kPictureInvalid);
    data.push_back(static_cast<char>(b.get<std::int64_t>()));
  }
  if (!data.starts_with(kPngSignature)) refuse(msg::kPictureNotPng);
  return data;
}

}  // namespace

// The chart's picture, written where the user chooses in the save dialog.
Json Api::save_picture(std::string_view name, const Json& bytes) {
  // A control character in a name from the page (a NUL cuts it short for the
  // system) is refused, as in a profile name.
  if (has_control(name)) return failure(msg::kProfileNameControl);
  const std::string data = png_of(bytes);
  const std::shared_ptr<Dialogs> dialogs = dialogs_.load();
  if (!dialogs) return failure(msg::kWindowNotReady);
  // Only the name is suggested; the folder is the user's choice.
  std::string suggested = file_name(path_of(std::string(name)).filename());
  if (suggested.empty()) suggested = "chart.png";
  if (!suggested.ends_with(".png")) suggested += ".png";
  std::optional<std::filesystem::path> chosen;
  try {
    chosen = dialogs->save_file(desktop(), suggested, {{"PNG (*.png)", {"*.png"}}});
  } catch (const InputError& e) {
    return failure(msg::kSaveDialogFailed, {{"reason", reason_of(e)}});
  } catch (const std::exception& e) {
    return failure(msg::kSaveDialogFailed, {{"reason", e.what()}});
  }
  if (!chosen || chosen->empty()) return {{"ok", false}, {"cancelled", true}};
  std::filesystem::path path = *chosen;
  if (!path_text(path).ends_with(".png")) path += ".png";
  try {
    write_file_atomic(path, data);
  } catch (const std::exception& e) {
    return failure(msg::kProjectWriteFailed, {{"reason", e.what()}});
  }
  return {{"ok", true}, {"path", path_text(path)}, {"name", file_name(path)}};
}

// The chart's picture, put on the clipboard by the window.
Json Api::copy_picture(const Json& bytes) {
  const std::string data = png_of(bytes);
  const std::shared_ptr<Dialogs> dialogs = dialogs_.load();
  if (!dialogs) return failure(msg::kWindowNotReady);
  try {
    dialogs->copy_picture(data);
  } catch (const std::exception& e) {
    return failure(msg::kCopyFailed, {{"reason", e.what()}});
  }
  return {{"ok", true}};
}

Json Api::save_current(const Json& values) {
  const std::shared_ptr<const std::filesystem::path> current = current_path_.load();
  if (!current) return failure(msg::kNeedsSaveAs);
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
  if (!dialogs) return failure(msg::kWindowNotReady);
  const std::vector<FileFilter> filters = {
      {"Trevna 项目文件 (*.trevnamodel;*.json)", {"*.trevnamodel", "*.json"}},
      {"所有文件 (*.*)", {"*.*"}},
  };
  std::optional<std::filesystem::path> chosen;
  try {
    chosen = dialogs->open_file(desktop(), filters);
  } catch (const std::exception& e) {
    return failure(msg::kOpenDialogFailed, {{"reason", e.what()}});
  }
  if (!chosen || chosen->empty()) return {{"ok", false}, {"cancelled", true}};
  return open_project(*chosen);
}

Json Api::open_project(const std::filesystem::path& path, bool at_start) {
  Json record;
  try {
    record = read_json_file(path);
  } catch (const std::exception& e) {
    return failure(msg::kProjectReadFailed, {{"reason", e.what()}});
  }
  if (!is_project_record(record)) return failure(msg::kProjectNotProject);
  current_path_.store(std::make_shared<const std::filesystem::path>(path));
  Json answer = {{"ok", true},
                 {"path", path_text(path)},
                 {"name", file_name(path)},
                 {"values", record["values"]},
                 {"savedAt", text_or(record, "savedAt", "")}};
  if (at_start) start_project_.store(std::make_shared<const Json>(answer));
  return answer;
}

Json Api::open_project_text(std::string_view name, std::string_view text) {
  if (has_control(name)) return failure(msg::kProfileNameControl);
  if (text.size() > MAX_JSON_FILE_BYTES)
    return failure(msg::kProjectTooLarge, {{"kb", MAX_JSON_FILE_BYTES >> 10}});
  Json record;
  try {
    record = base::parse_json(text);
  } catch (const InputError& e) {
    return failure(msg::kProjectReadFailed, {{"reason", e.what()}});
  }
  if (!is_project_record(record)) return failure(msg::kProjectNotProject);
  // A file from the browser has no path here: saving it again is a download.
  current_path_.store(nullptr);
  return {{"ok", true},
          {"path", nullptr},
          {"name", std::string(name)},
          {"values", record["values"]},
          {"savedAt", text_or(record, "savedAt", "")}};
}

Json Api::project_download(const Json& values) {
  if (!values.is_null() && !values.is_object()) return failure(msg::kValuesNotObject);
  const std::string saved_at = local_time_text();
  const Json record = {{"app", app_name_},
                       {"version", APP_VERSION},
                       {"savedAt", saved_at},
                       {"values", values_or_empty(values)}};
  std::string text;
  try {
    // The project Open would refuse back is never offered for download.
    text = record_text(record, 1);
  } catch (const InputError& e) {
    return failure(msg::kProjectWriteFailed, {{"reason", reason_of(e)}});
  }
  return {{"ok", true},
          {"name", project_file_name(text_or(values, "project_name", ""))},
          {"savedAt", saved_at},
          {"text", std::move(text)}};
}

}  // namespace trevna::app
