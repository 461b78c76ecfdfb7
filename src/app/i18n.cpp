/*
 * Reduces interface-language labels to short codes and loads the JSON pack stored under a code.
 * Both loaders pass the code through safe_file_stem before a path is built from it, and a pack
 * that cannot be read or is not a JSON object counts as absent. i18n_dict tries the code as given
 * first, while i18n_answer trims and lower-cases it beforehand and flags a fallback.
 */
#include "app/i18n.h"

#include <algorithm>
#include <optional>

#include "app/app_info.h"
#include "schema/text.h"

namespace trevna::app {
namespace {

bool code_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool is_code(std::string_view s) {
  return s.size() >= 2 && s.size() <= 5 && std::all_of(s.begin(), s.end(), code_char);
}

// The code in a "(xx)" at the very end of the text.
std::optional<std::string> bracketed_code(std::string_view v) {
  if (!v.ends_with(')')) return std::nullopt;
  auto open = v.rfind('(');
  if (open == std::string_view::npos) return std::nullopt;
  // Drops both brackets: "English (en)" has size 12 and open 8, so the inner text starts at 9 and
  // is 12 - 8 - 2 = 2 long.
  std::string_view inner = v.substr(open + 1, v.size() - open - 2);
  if (!is_code(inner)) return std::nullopt;
  return std::string(inner);
}

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::optional<Json> read_pack(const std::filesystem::path& file) {
  std::string text;
  if (!read_file(file, text)) return std::nullopt;
  // With exceptions off, a syntax error yields a discarded value, which the next line turns into
  // nullopt.
  Json pack = Json::parse(text, nullptr, false);
  if (pack.is_discarded() || !pack.is_object()) return std::nullopt;
  return pack;
}

std::filesystem::path pack_file(const std::filesystem::path& asset_base, std::string_view code) {
  return asset_base / "web" / "i18n" / path_of(std::string(code) + ".json");
}

}  // namespace

std::string main_lang_code(std::string_view label) {
  if (auto code = bracketed_code(label)) return *code;
  if (is_code(label)) return std::string(label);
  return "zh";
}

std::string second_lang_code(std::string_view label) {
  if (auto code = bracketed_code(label)) return *code;
  // Tested after the brackets, so a bracketed code wins even if the label holds this word.
  if (label.find("无") != std::string_view::npos) return "none";
  return "zh";
}

bool safe_file_stem(std::string_view stem) {
  if (stem.empty() || stem == "." || stem == "..") return false;
  // The explicit length 4 keeps the NUL in the set; without it the view would end before that
  // character.
  return stem.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

Json i18n_dict(const std::filesystem::path& asset_base, std::string_view code) {
  if (!safe_file_stem(code)) return Json::object();
  if (auto pack = read_pack(pack_file(asset_base, code))) return std::move(*pack);
  // "pt-BR" tries pt-BR.json, then pt-br.json; a code already in lower case is not read twice.
  if (std::string lower = lower_ascii(code); lower != code)
    if (auto pack = read_pack(pack_file(asset_base, lower))) return std::move(*pack);
  return Json::object();
}

Json i18n_answer(const std::filesystem::path& asset_base, std::string_view lang) {
  const std::string code = lower_ascii(schema::trim(lang));
  // Answered without reading a pack and without the fallback flag, which marks a requested
  // language that could not be served.
  if (code.empty() || code == "zh") return {{"ok", true}, {"lang", "zh"}, {"table", Json::object()}};
  const Json fallback = {{"ok", true}, {"lang", "zh"}, {"table", Json::object()}, {"fallback", true}};
  if (!safe_file_stem(code)) return fallback;
  auto pack = read_pack(pack_file(asset_base, code));
  if (!pack) return fallback;
  return {{"ok", true}, {"lang", code}, {"table", std::move(*pack)}};
}

}  // namespace trevna::app
