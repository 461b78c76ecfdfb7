/*
 * Assembles a default workbook name from a table part, the caller's date text and a variant tag,
 * and completes a path with its extension. The table part and the tag each have a fixed word for
 * empty input; the date goes in unchecked.
 */
#include "export/export_names.h"

#include <algorithm>
#include <set>

#include "export/languages.h"

namespace trevna::xport {
namespace {

bool code_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

std::string file_safe(std::string_view code) {
  std::string out;
  for (char c : code)
    if (code_char(c) || (c >= '0' && c <= '9')) out.push_back(c);
  return out;
}

std::string variant_tag(std::string_view lang, std::span<const std::string> codes) {
  if (lang == "en") return "English";
  if (lang == "zh-CN") return "Simplified_Chinese";
  if (lang == "zh-TW") return "Traditional_Chinese";
  if (lang == "pair") {
    std::string tag;
    for (const auto& c : codes) {
      std::string safe = file_safe(c);
      // A code left with no allowed character is skipped, so it adds no stray underscore: "zh-CN",
      // "../", "en" give "zh-CN_en".
      if (safe.empty()) continue;
      tag += (tag.empty() ? "" : "_") + safe;
    }
    if (!tag.empty()) return tag;
  }
  return "Bilingual";
}

std::string table_part(std::span<const std::string> tables) {
  // The set merges duplicates, so a table listed twice still counts as one; its views borrow from
  // `tables`.
  std::set<std::string_view> distinct(tables.begin(), tables.end());
  distinct.erase("");
  if (distinct.size() == 1) {
    std::string name(table_sheet_name(*distinct.begin()));
    for (char& c : name)
      if (c == ' ') c = '_';
    return name;
  }
  // Only ALL_SHEETS decides this, so extra comparison tables beside a full selection still give
  // "All_Tables".
  const bool every_table =
      std::ranges::all_of(ALL_SHEETS, [&](std::string_view t) { return distinct.contains(t); });
  if (!distinct.empty() && !every_table) return "Selected_Tables";
  return "All_Tables";
}

}  // namespace

std::string default_file_name(std::span<const std::string> tables, std::string_view lang,
                              std::span<const std::string> codes, std::string_view date) {
  return "Trevna_Financial_Model_" + table_part(tables) + "_" + std::string(date) + "_" +
         variant_tag(lang, codes) + ".xlsx";
}

std::filesystem::path with_xlsx_extension(const std::filesystem::path& path) {
  std::string name = path.filename().string();
  if (name.size() >= 5) {
    std::string tail = name.substr(name.size() - 5);
    for (char& c : tail)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (tail == ".xlsx") return path;
  }
  // Appending keeps an earlier suffix: "plan.v2" becomes "plan.v2.xlsx".
  std::filesystem::path out = path;
  out += ".xlsx";
  return out;
}

}  // namespace trevna::xport
