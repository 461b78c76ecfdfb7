/*
 * Turns a request path into a servable file in two stages: the text is checked segment by segment,
 * then the path is resolved on disk and compared with the resolved root. Any failure gives
 * nullopt, without telling the caller which check refused. The content type is looked up
 * separately, from the extension of the file found.
 */
#include "shell/web_files.h"

#include <array>
#include <string>
#include <system_error>

namespace trevna::shell {

namespace {

struct ContentType {
  std::string_view extension;
  std::string_view type;
};

constexpr std::array<ContentType, 13> kContentTypes{{
    {".html", "text/html; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".json", "application/json; charset=utf-8"},
    {".txt", "text/plain; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".map", "application/json; charset=utf-8"},
}};

// The loop runs while start <= size so that a trailing slash is seen: "a/" has size 2, and start 2
// yields an empty segment, which is refused.
bool safe_segments(std::string_view path) {
  if (path.find('\\') != std::string_view::npos || path.find('\0') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::optional<std::filesystem::path> web_file(const std::filesystem::path& root,
                                              std::string_view request_path) {
  if (request_path.empty() || request_path.front() != '/') return std::nullopt;
  std::string_view relative = request_path.substr(1);
  if (relative.empty()) relative = "index.html";
  if (!safe_segments(relative)) return std::nullopt;

  std::error_code error;
  // The root is resolved too, since comparing a resolved file with an unresolved root would fail
  // when the root itself is reached through a link.
  const auto base = std::filesystem::canonical(root, error);
  if (error) return std::nullopt;
  const auto file = std::filesystem::canonical(base / std::filesystem::path(std::string(relative)), error);
  if (error || !std::filesystem::is_regular_file(file, error)) return std::nullopt;
  // Links may point anywhere; only what ends up inside the folder is served.
  const auto inside = file.lexically_relative(base);
  // For root /web, /web/css/a.css gives "css/a.css" and passes; /web-old/a.css gives
  // "../web-old/a.css" and is refused, which a plain prefix test would miss.
  if (inside.empty() || *inside.begin() == "..") return std::nullopt;
  return file;
}

// The match is case-sensitive, so ".PNG" gets the generic type.
std::string_view content_type(const std::filesystem::path& file) {
  const std::string extension = file.extension().string();
  for (const auto& entry : kContentTypes)
    if (entry.extension == extension) return entry.type;
  return "application/octet-stream";
}

}  // namespace trevna::shell
