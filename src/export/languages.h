// Language variants of the workbook, sheet names and the list of exportable tables.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trevna::xport {

struct LangVariant {
  std::string_view code;
  std::string_view meaning;
};
// "bi", "en", "zh-CN", "zh-TW", "pair".
extern const std::span<const LangVariant> LANGS;
bool is_lang(std::string_view code);
// The variant itself when it is one of LANGS, else "bi".
std::string_view normalise_lang(std::string_view code);

// The 18 exportable tables in workbook order: parameters, key metrics, the
// annual tables, then the structured ones.
extern const std::span<const std::string_view> ALL_SHEETS;
// The scenario comparison, the sensitivities, the risk analysis and the case
// comparison, written after them when the page has run them on the exported case.
extern const std::span<const std::string_view> COMPARISON_SHEETS;
// A name of ALL_SHEETS or COMPARISON_SHEETS.
bool is_sheet_table(std::string_view table);

// The sheet name of a table: its English sheet name (schema/table_names.h),
// else the table name. Every variant uses the English names.
std::string_view table_sheet_name(std::string_view table, std::string_view lang = "bi");

// The language codes of the "pair" variant: `langs` without empty codes and
// "none"; nothing for the other variants.
std::vector<std::string> pair_codes(std::string_view lang, std::span<const std::string> langs);

// Whether the variant writes money in thousands of yuan: "en", "zh-TW", and
// "pair" whose first code is not Chinese.
bool converts_money(std::string_view lang, std::span<const std::string> codes);
// The scale of the variant's amounts: thousands where it converts, else 万.
long long money_scale(std::string_view lang, std::span<const std::string> codes);
// 10 for converting variants, else 1.
double money_factor(std::string_view lang, std::span<const std::string> codes);

}  // namespace trevna::xport
