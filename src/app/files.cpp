/*
 * Saves and reads small JSON records and clears away what interrupted saves leave behind. A save
 * fills a temporary file beside the target and renames it over the target; is_own_temporary later
 * recognises that name pattern, so the two must change together. The list of export folders is
 * itself a JSON file kept through the same read and write functions, and the start-up sweep visits
 * its folders after the program's usual ones.
 */
#include "app/files.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <system_error>

#include "app/app_info.h"
#include "base/bounded_read.h"
#include "base/environment.h"
#include "base/errors.h"
#include "base/json_parse.h"
#include "schema/messages.h"
#include "wacc/cache.h"

#ifdef _WIN32
#include <process.h>
#else
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace trevna::app {

namespace msg = schema::msg;
namespace {

int process_id() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

// Never returns, so callers need no break or return after it. The reason arrives as a finished
// string, which means errno is turned into text before path_text could change it.
[[noreturn]] void fail(const schema::Message& what, const std::filesystem::path& path,
                       const std::string& reason) {
  throw schema::message_error("OSError", what, {{"path", path_text(path)}, {"reason", reason}});
}

// A file that replaces `target` gets its permissions: a read-only project
// stays read-only.
void keep_permissions(const std::filesystem::path& target, const std::filesystem::path& temp) {
#ifndef _WIN32
  // The mask drops the file-type bits: a mode of 0100644 gives 0644. With no regular file at the
  // target, the temporary keeps the mode it was created with.
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::chmod(temp.c_str(), st.st_mode & 07777);
#else
  std::error_code ec;
  const auto perms = std::filesystem::status(target, ec).permissions();
  if (!ec) std::filesystem::permissions(temp, perms, ec);
#endif
}

// The application data folder of the market-data cache, one level up.
std::filesystem::path profile_folder() {
  return wacc::app_dir().parent_path() / "Trevna Financial Model" / "profiles";
}

}  // namespace

void write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  static std::atomic<unsigned long> counter{0};
  // A NUL would cut the name short for the system: another file, written in place.
  if (path.native().find('\0') != std::filesystem::path::string_type::npos)
    fail(msg::kFileWriteFailed, path, std::strerror(EINVAL));
  std::filesystem::path temp = path;
  // The process id separates processes and the atomic counter separates calls and threads within
  // one: the first save of a.json in process 4120 uses a.json.4120.0.tmp.
  temp += "." + std::to_string(process_id()) + "." + std::to_string(counter.fetch_add(1)) + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) fail(msg::kFileWriteFailed, path, std::strerror(errno));
    // Done before any content is written, so the bytes are not exposed under a wider default mode.
    // On POSIX a read-only mode does not stop the stream, which is already open.
    keep_permissions(path, temp);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, and a full disk may show only then, so the stream is tested
    // after this call.
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      throw schema::message_error("OSError", msg::kFileWriteIncomplete, {{"path", path_text(path)}});
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    // A separate code for the clean-up, so that `ec` still holds the rename's reason for the
    // message.
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    fail(msg::kFileWriteFailed, path, ec.message());
  }
}

std::string json_text(const Json& value, int indent) {
  try {
    return value.dump(indent, ' ', false);
  } catch (const Json::type_error& e) {
    throw schema::message_error("ValueError", msg::kFileNotUtf8, {{"reason", e.what()}});
  }
}

std::string record_text(const Json& record, int indent) {
  std::string text = json_text(record, indent);
  try {
    // Applies the same byte cap as read_json_file, 256 << 10 = 262144, so a record that is too
    // large is refused before its old file is replaced.
    base::check_json(text, {.max_bytes = MAX_JSON_FILE_BYTES});
  } catch (const InputError& e) {
    // The limit's own message is nested as the reason when its code is a known one; otherwise its
    // plain text is wrapped in kMessage.
    throw schema::message_error(
        "ValueError", msg::kSaveUnreadable,
        {{"reason", schema::find_message(e.code())
                        ? schema::message_ref(*schema::find_message(e.code()), e.args())
                        : schema::message_ref(msg::kMessage, {{"message", e.what()}})}});
  }
  return text;
}

Json read_json_file(const std::filesystem::path& path) {
  base::BoundedRead read = base::read_regular_file(path, MAX_JSON_FILE_BYTES);
  switch (read.outcome) {
    case base::BoundedRead::Outcome::ok:
      break;
    case base::BoundedRead::Outcome::not_regular:
      throw schema::message_error("OSError", msg::kFileNotRegular, {{"path", path_text(path)}});
    case base::BoundedRead::Outcome::too_large:
      throw schema::message_error("JSONDecodeError", msg::kFileTooLarge,
                                  {{"kb", MAX_JSON_FILE_BYTES >> 10}, {"path", path_text(path)}});
    case base::BoundedRead::Outcome::failed:
      fail(msg::kFileReadFailed, path, std::strerror(read.error));
  }
  return base::parse_json(read.text);
}

std::optional<std::filesystem::path> set_aside(const std::filesystem::path& path) {
  std::filesystem::path aside = path;
  aside += ".";
  aside += local_time("%Y%m%d-%H%M%S");
  aside += ".damaged";
  std::error_code ec;
  std::filesystem::rename(path, aside, ec);
  if (ec) return std::nullopt;
  return aside;
}

bool is_own_temporary(std::string_view name) {
  // ".<name>.xlsx.XXXXXX": a workbook being written.
  if (name.size() > 13 && name.front() == '.' && name.substr(name.size() - 12, 6) == ".xlsx.") {
    const std::string_view suffix = name.substr(name.size() - 6);
    return std::all_of(suffix.begin(), suffix.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
  }
  // "<target>.<pid>.<counter>.tmp", as write_file_atomic names them.
  if (!name.ends_with(".tmp")) return false;
  name.remove_suffix(4);
  // Strips the counter, then the process id, from the right: "a.json.4120.7" becomes
  // "a.json.4120", then "a.json". A plain "notes.tmp" fails for want of a dot. An empty part is
  // refused explicitly, since the digit test alone would pass it.
  for (int part = 0; part < 2; ++part) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) return false;
    if (name.substr(dot + 1).find_first_not_of("0123456789") != std::string_view::npos) return false;
    name = name.substr(0, dot);
  }
  return !name.empty();
}

void remove_stale_temporaries(const std::filesystem::path& folder, std::chrono::seconds min_age) {
  std::error_code ec;
  const auto now = std::filesystem::file_time_type::clock::now();
  // With `ec` given, a folder that is missing or cannot be opened yields an empty loop.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::error_code entry_ec;
    if (!entry.is_regular_file(entry_ec) || !is_own_temporary(path_text(entry.path().filename()))) continue;
    const auto written = entry.last_write_time(entry_ec);
    // A file dated in the future has a negative age and is kept, as is one whose time cannot be
    // read.
    if (entry_ec || now - written < min_age) continue;
    std::filesystem::remove(entry.path(), entry_ec);
  }
}

std::string local_time_text(bool iso) {
  return local_time(iso ? "%Y-%m-%dT%H:%M:%S" : "%Y-%m-%d %H:%M:%S");
}

namespace {

// The list of export folders, beside the profile folder.
std::filesystem::path export_folders_file() {
  return profile_folder().parent_path() / "export_folders.json";
}

constexpr std::size_t kExportFoldersKept = 20;

}  // namespace

std::vector<std::filesystem::path> export_folders() {
  std::vector<std::filesystem::path> folders;
  try {
    const Json list = read_json_file(export_folders_file());
    if (!list.is_array()) return folders;
    // Items that are not strings are skipped without using up the limit.
    for (const Json& item : list)
      if (item.is_string() && folders.size() < kExportFoldersKept)
        folders.push_back(path_of(item.get<std::string>()));
  } catch (const InputError&) {
    // Missing or damaged: no folder to sweep beyond the usual ones.
  }
  return folders;
}

void note_export_folder(const std::filesystem::path& folder_in) {
  std::error_code ec;
  // A bare file name has an empty parent, which stands for the current folder. The path is stored
  // absolute because a later start may run from elsewhere: in /work, "." becomes "/work/.", then
  // "/work/", then "/work".
  std::filesystem::path folder = std::filesystem::absolute(folder_in.empty() ? "." : folder_in, ec);
  if (ec) return;
  folder = folder.lexically_normal();
  if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();  // "a/b/" as "a/b"
  std::vector<std::filesystem::path> folders = export_folders();
  // Repeated exports to the same folder leave the list file untouched.
  if (!folders.empty() && folders.front() == folder) return;
  // Removing before inserting moves a known folder to the front without a duplicate. A new one can
  // bring the list to 21, and the oldest is then cut.
  std::erase(folders, folder);
  folders.insert(folders.begin(), folder);
  if (folders.size() > kExportFoldersKept) folders.resize(kExportFoldersKept);
  Json list = Json::array();
  for (const auto& f : folders) list.push_back(path_text(f));
  try {
    // An error here is not checked: if the folder is still missing, the write below throws and is
    // caught.
    std::filesystem::create_directories(export_folders_file().parent_path(), ec);
    write_file_atomic(export_folders_file(), json_text(list, 1));
  } catch (const InputError&) {
    // Not kept: the export itself goes on.
  }
}

void remove_stale_temporaries_at_start() {
  constexpr auto kStale = std::chrono::minutes(15);
  const std::filesystem::path home = base::home_folder();
  // The sweep does not enter subfolders, so the desktop is named beside the home folder. An export
  // folder may repeat one of these, which only costs a second pass.
  for (const std::filesystem::path& folder : {profile_folder(), wacc::app_dir(), home / "Desktop", home})
    remove_stale_temporaries(folder, kStale);
  for (const std::filesystem::path& folder : export_folders()) remove_stale_temporaries(folder, kStale);
}

std::filesystem::path profile_dir() {
  const std::filesystem::path dir = profile_folder();
  std::error_code ec;
  // A failure to create the folder is not reported here; the path is returned regardless, and a
  // later write into it fails instead.
  std::filesystem::create_directories(dir, ec);
  return dir;
}

}  // namespace trevna::app
