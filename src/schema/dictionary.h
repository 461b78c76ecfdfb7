// The bilingual dictionary: complete Chinese display text -> English text.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trevna::schema {

struct DictEntry {
  std::string_view zh;
  std::string_view en;
};

// Every entry, one per Chinese text. Keys are whole display texts, matched
// exactly (full-width brackets, middle dots and ideographic spaces included).
extern const std::span<const DictEntry> EN;

// The English form of `text`, or the empty text when there is none. Never
// falls back to the Chinese: each caller picks its own fallback.
std::string_view en(std::string_view text);

// `en` of each element; missing entries stay as empty texts so that positions
// line up with the Chinese list.
std::vector<std::string> en_list(std::initializer_list<std::string_view> texts);
std::vector<std::string> en_list(std::span<const std::string_view> texts);
std::vector<std::string> en_list(std::span<const std::string> texts);

// The Chinese text, `sep` and the English form when there is one that is not
// empty and differs from the text; otherwise the text alone.
std::string bi(std::string_view text, std::string_view sep = "\n");

}  // namespace trevna::schema
