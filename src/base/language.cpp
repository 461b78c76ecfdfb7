/*
 * Turns a language setting into a code by trying the readings from strictest to loosest: a known
 * label, a code in closing brackets, then the bare text as a code. Blank or unrecognised settings
 * give the fallback.
 */
#include "base/language.h"

#include <algorithm>

#include "base/text.h"

namespace trevna::base {
namespace {

// Checks the form only, so "de" and "zh-CN" pass whether or not the language is known.
bool is_code(std::string_view s) {
  const auto code_char = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-'; };
  return s.size() >= 2 && s.size() <= 5 && std::all_of(s.begin(), s.end(), code_char);
}

}  // namespace

std::string language_code(std::string_view setting, std::string_view fallback) {
  const std::string_view s = trim(setting);
  if (s.empty()) return std::string(fallback);
  if (s == NO_SECOND_LANGUAGE.label) return std::string(NO_SECOND_LANGUAGE.code);
  for (const Language& language : INTERFACE_LANGUAGES)
    if (s == language.label) return std::string(language.code);
  // Takes the last opening bracket of the matching width: "Deutsch (de)" gives "de".
  for (auto [open, close] : {std::pair<std::string_view, std::string_view>{"(", ")"}, {"（", "）"}}) {
    if (!s.ends_with(close)) continue;
    std::string_view inner = s.substr(0, s.size() - close.size());
    const std::size_t at = inner.rfind(open);
    if (at == std::string_view::npos) continue;
    inner = inner.substr(at + open.size());
    if (is_code(inner)) return std::string(inner);
  }
  if (is_code(s)) return std::string(s);
  return std::string(fallback);
}

}  // namespace trevna::base
