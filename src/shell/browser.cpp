/*
 * Opens a URL in the desktop's browser by way of a small forwarding page. open_in_browser makes a
 * private folder, writes the page into it and hands xdg-open the page's file URI, so the URL
 * itself stays off the command line. On success the folder remains for the browser to read and
 * passes to the caller; on failure it is removed.
 */
#include "shell/browser.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

extern char** environ;

namespace trevna::shell {

namespace {

// An unset variable and an empty one are treated alike, and each falls through to the next choice.
std::filesystem::path private_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const char* temp = std::getenv("TMPDIR");
  std::filesystem::path parent = runtime != nullptr && *runtime != '\0' ? runtime
                                 : temp != nullptr && *temp != '\0'     ? temp
                                                                        : "/tmp";
  std::string pattern = (parent / "trevna-open-XXXXXX").string();
  // mkdtemp writes the final name over the X's, so it needs a writable buffer with its own
  // terminating zero.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr)  // mode 0700
    throw std::runtime_error(std::string("无法创建临时文件夹：") + std::strerror(errno));
  return std::filesystem::path(buffer.data());
}

void write_private_file(const std::filesystem::path& file, const std::string& content) {
  // O_EXCL makes the call fail if the name already exists, and mode 0600 limits the file to its
  // owner from the moment it is created.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error(std::string("无法写入启动页：") + std::strerror(errno));
  size_t written = 0;
  while (written < content.size()) {
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may change errno, so the write's error is saved first.
      const int saved = errno;
      ::close(fd);
      throw std::runtime_error(std::string("无法写入启动页：") + std::strerror(saved));
    }
    // write may take only part of the data; the next round goes on from this offset.
    written += static_cast<size_t>(n);
  }
  ::close(fd);
}

std::string file_uri(const std::filesystem::path& file) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  // Works byte by byte, so a UTF-8 character becomes several escapes and a space becomes %20.
  // Slashes stay plain to keep the path's structure.
  for (const unsigned char c : file.string()) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 0x0f]);
    }
  }
  return uri;
}

}  // namespace

std::filesystem::path open_in_browser(const std::string& url) {
  const auto folder = private_folder();
  const auto page = folder / "start.html";
  try {
    // The URL is ours (loopback address, port, hex token): nothing to escape.
    write_private_file(
        page, "<!doctype html>\n<meta charset=\"utf-8\">\n<meta http-equiv=\"refresh\" content=\"0;url=" +
                  url + "\">\n<title>Trevna</title>\n<a href=\"" + url + "\">Trevna</a>\n");
    const std::string program = "xdg-open";
    const std::string argument = file_uri(page);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()), nullptr};
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (failed != 0)
      throw std::runtime_error("无法启动浏览器（xdg-open）：" + std::string(std::strerror(failed)));
    // Waits for xdg-open in the background, so the child does not stay a zombie and the caller is
    // not held up.
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (...) {
    std::error_code ignored;
    // The error_code form does not throw on a failed removal, so the original exception is the one
    // that reaches the caller.
    std::filesystem::remove_all(folder, ignored);
    throw;
  }
  return folder;
}

}  // namespace trevna::shell
