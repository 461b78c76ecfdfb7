/*
 * Holds the language variants and derives both sheet lists from the schema's table names at
 * compile time, so a table's group alone decides its list. The money functions share one test,
 * converts_money, which keeps scale and factor in step.
 */
#include "export/languages.h"

#include <algorithm>
#include <array>

#include "schema/table_names.h"
#include "schema/units.h"

namespace trevna::xport {
namespace {

// clang-format off
constexpr LangVariant kLangs[] = {
    {"bi", "Chinese with English on a second line in header and label cells"},
    {"en", "English only"},
    {"zh-CN", "Simplified Chinese only"},
    {"zh-TW", "Traditional Chinese only"},
    {"pair", "two or more interface languages, one line each"},
};

template <bool Comparison>
constexpr auto sheets_of() {
  // The array size needs this count first; its condition must match the filling loop's, or names
  // would overrun the array or leave empty entries.
  constexpr std::size_t count = std::ranges::count_if(schema::TABLE_NAMES, [](const schema::TableName& t) {
    return (t.group == schema::TableGroup::Comparison) == Comparison;
  });
  std::array<std::string_view, count> out{};
  std::size_t i = 0;
  for (const auto& t : schema::TABLE_NAMES)
    if ((t.group == schema::TableGroup::Comparison) == Comparison) out[i++] = t.zh;
  return out;
}
constexpr auto kAllSheets = sheets_of<false>();
constexpr auto kComparisonSheets = sheets_of<true>();
// clang-format on

}  // namespace

const std::span<const LangVariant> LANGS{kLangs};
const std::span<const std::string_view> ALL_SHEETS{kAllSheets};
const std::span<const std::string_view> COMPARISON_SHEETS{kComparisonSheets};

bool is_lang(std::string_view code) {
  return std::ranges::any_of(kLangs, [&](const LangVariant& l) { return l.code == code; });
}

// A known code comes back as the caller's own view, so its text must outlive the result.
std::string_view normalise_lang(std::string_view code) {
  return is_lang(code) ? code : std::string_view("bi");
}

bool is_sheet_table(std::string_view table) {
  return std::ranges::find(kAllSheets, table) != std::end(kAllSheets) ||
         std::ranges::find(kComparisonSheets, table) != std::end(kComparisonSheets);
}

std::string_view table_sheet_name(std::string_view table, std::string_view /*lang*/) {
  // An unknown table yields the argument's view, valid only as long as the caller's text.
  const schema::TableName* t = schema::find_table_name(table);
  return t ? t->sheet_en : table;
}

std::vector<std::string> pair_codes(std::string_view lang, std::span<const std::string> langs) {
  std::vector<std::string> codes;
  if (lang != "pair") return codes;
  // Order and duplicates are kept; order matters because converts_money looks at the first code.
  for (const auto& code : langs)
    if (!code.empty() && code != "none") codes.push_back(code);
  return codes;
}

bool converts_money(std::string_view lang, std::span<const std::string> codes) {
  if (lang == "en" || lang == "zh-TW") return true;
  // The empty check must precede front(); a pair without codes does not convert.
  return lang == "pair" && !codes.empty() && !schema::is_chinese(codes.front());
}

long long money_scale(std::string_view lang, std::span<const std::string> codes) {
  return converts_money(lang, codes) ? 1000 : schema::kScaleWan;
}

double money_factor(std::string_view lang, std::span<const std::string> codes) {
  // One 万 is ten thousand, so 12.5 万 times 10 is 125 thousand, matching the scale of 1000 in
  // money_scale.
  return converts_money(lang, codes) ? 10.0 : 1.0;
}

}  // namespace trevna::xport
