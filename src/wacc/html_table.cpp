/*
 * Pulls rows and cell texts out of an HTML page by scanning its markup, without building a tree of
 * the page. page_text settles the encoding first, table_rows then cuts the page into rows, and
 * row_cells turns a row into cleaned texts. libxml2 serves only to decode character references,
 * one cell at a time. Rows are views into the caller's page, which must stay alive and unchanged
 * while they are in use; cells are copies.
 */
#include "wacc/html_table.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cstdint>
#include <memory>
#include <mutex>

#include "base/text.h"
#include "base/utf8.h"

namespace trevna::wacc {
namespace {

using base::ascii_lower;
using base::replace_all;

// Position of `needle` (lower-case ASCII) in `text` from `from`, ignoring ASCII case.
std::size_t find_nocase(std::string_view text, std::string_view needle, std::size_t from) {
  if (needle.size() > text.size()) return std::string_view::npos;
  for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < needle.size(); ++k) {
      if (ascii_lower(text[i + k]) != needle[k]) {
        match = false;
        break;
      }
    }
    if (match) return i;
  }
  return std::string_view::npos;
}

// Keeps a short name from matching the start of a longer one: when "tr" is sought in a "track"
// tag, the next character is "a", so elements moves on.
bool ends_tag_name(char c) {
  return c == '>' || c == '/' || c == ' ' || (c >= '\t' && c <= '\r');
}

// The contents of every <name ...>…</name> element, in order. An opening tag
// without its closing tag ends the scan.
std::vector<std::string_view> elements(std::string_view markup, std::string_view name) {
  const std::string open = "<" + std::string(name);
  const std::string close = "</" + std::string(name) + ">";
  std::vector<std::string_view> found;
  std::size_t pos = 0;
  while (true) {
    std::size_t start = find_nocase(markup, open, pos);
    if (start == std::string_view::npos) break;
    std::size_t after_name = start + open.size();
    if (after_name >= markup.size()) break;
    if (!ends_tag_name(markup[after_name])) {
      pos = after_name;
      continue;
    }
    std::size_t tag_end = markup.find('>', after_name);
    if (tag_end == std::string_view::npos) break;
    std::size_t end = find_nocase(markup, close, tag_end + 1);
    if (end == std::string_view::npos) break;
    found.push_back(markup.substr(tag_end + 1, end - tag_end - 1));
    // The scan resumes behind the closing tag, so the views returned never overlap.
    pos = end + close.size();
  }
  return found;
}

// Bytes taken by a white-space character at `i` of UTF-8 text, 0 when none.
std::size_t space_length(std::string_view s, std::size_t i) {
  // Reading past the end gives 0, which fits no later byte of a sequence, so a character cut off
  // at the end of the text does not count as a space.
  auto byte = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0u; };
  unsigned c = byte(i);
  if (c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F)) return 1;
  if (c == 0xC2 && (byte(i + 1) == 0x85 || byte(i + 1) == 0xA0)) return 2;
  if (c == 0xE1 && byte(i + 1) == 0x9A && byte(i + 2) == 0x80) return 3;  // U+1680
  if (c == 0xE2 && byte(i + 1) == 0x80) {
    unsigned t = byte(i + 2);
    // U+2000 to U+200A, U+2028, U+2029 and U+202F.
    if ((t >= 0x80 && t <= 0x8A) || t == 0xA8 || t == 0xA9 || t == 0xAF) return 3;
  }
  if (c == 0xE2 && byte(i + 1) == 0x81 && byte(i + 2) == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && byte(i + 1) == 0x80 && byte(i + 2) == 0x80) return 3;  // U+3000
  return 0;
}

// Drops each stretch from a "<" to the next ">". A "<" with no ">" behind it stays, along with the
// rest of the text, so "1 < 2" comes through whole.
std::string delete_tags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t lt = text.find('<', pos);
    if (lt == std::string_view::npos) break;
    std::size_t gt = text.find('>', lt + 1);
    if (gt == std::string_view::npos) break;
    out.append(text.substr(pos, lt - pos));
    pos = gt + 1;
  }
  out.append(text.substr(pos));
  return out;
}

// libxml2 has its own release functions for documents and strings; with these deleters, unique_ptr
// calls them on each way out of decode_html_refs.
struct DocDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
struct XmlCharDeleter {
  void operator()(xmlChar* text) const { xmlFree(text); }
};

}  // namespace

// The choice is made for the whole page: a single invalid sequence makes every byte be read as
// Latin-1, where each byte value has a character and conversion cannot fail.
std::string page_text(std::string_view bytes) {
  return base::valid_utf8(bytes) ? std::string(bytes) : latin1_to_utf8(bytes);
}

std::string latin1_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      // The top two bits go into the first byte and the low six into the second: 0xE9 becomes 0xC3
      // 0xA9.
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

std::vector<std::string_view> table_rows(std::string_view page) {
  return elements(page, "tr");
}

std::vector<std::string> row_cells(std::string_view row) {
  std::vector<std::string> cells;
  for (std::string_view inner : elements(row, "td")) {
    // Tags go before references are decoded. The other way round, an escaped "<" in the text would
    // turn into a real one and could be deleted as a tag.
    std::string text = replace_all(delete_tags(inner), "&nbsp;", " ");
    cells.push_back(collapse_space(decode_html_refs(text)));
  }
  return cells;
}

std::string decode_html_refs(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  static std::once_flag init;
  std::call_once(init, [] { xmlInitParser(); });

  // The text becomes the only content of a paragraph: a "<" that survived tag
  // deletion is escaped so the parser sees character data and references only.
  std::string doc = "<html><body><p>";
  doc.reserve(doc.size() + text.size() + 32);
  for (char c : text) {
    if (c == '<') {
      doc += "&lt;";
    } else {
      doc += c;
    }
  }
  doc += "</p></body></html>";
  // htmlReadMemory takes the length as an int, so a longer text is returned undecoded.
  if (doc.size() > static_cast<std::size_t>(INT32_MAX)) return std::string(text);

  constexpr int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                          HTML_PARSE_NODEFDTD | HTML_PARSE_IGNORE_ENC;
  std::unique_ptr<xmlDoc, DocDeleter> parsed(
      htmlReadMemory(doc.data(), static_cast<int>(doc.size()), nullptr, "UTF-8", options));
  // A failed parse gives the text back undecoded, whereas a document without a root or content
  // gives an empty string.
  if (!parsed) return std::string(text);
  xmlNode* root = xmlDocGetRootElement(parsed.get());
  if (!root) return {};
  std::unique_ptr<xmlChar, XmlCharDeleter> content(xmlNodeGetContent(root));
  if (!content) return {};
  return std::string(reinterpret_cast<const char*>(content.get()));
}

// A space is written only when a further character follows and something precedes it, which trims
// both ends as well: "  a   b " becomes "a b".
std::string collapse_space(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pending_space = false;
  for (std::size_t i = 0; i < text.size();) {
    if (std::size_t n = space_length(text, i); n > 0) {
      pending_space = true;
      i += n;
      continue;
    }
    if (pending_space && !out.empty()) out += ' ';
    pending_space = false;
    // Copying byte by byte keeps multi-byte characters whole, since no continuation byte in valid
    // UTF-8 looks like the first byte of a space.
    out += text[i];
    ++i;
  }
  return out;
}

}  // namespace trevna::wacc
