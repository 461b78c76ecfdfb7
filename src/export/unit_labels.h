// Labels and unit cells of the workbook: label words in each language of the
// variant with the unit rendered from its descriptor through the unit catalog
// and the language's pack. No unit text is ever edited after it is rendered.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "schema/units.h"

namespace trevna::xport {

struct SheetContext;

// The languages of a variant's lines: "bi" Chinese then English, "en",
// "zh-CN" as "zh", "zh-TW", "pair" its codes (Chinese without any).
std::vector<std::string> line_codes(const SheetContext& ctx);

// Words given in Chinese (and in English, or empty for the dictionary's) in
// one language of the variant: the pack's, else English.
std::string words_in(std::string_view code, std::string_view zh, std::string_view en,
                     const SheetContext& ctx);

// The unit's text in one language: the catalog's pattern through the pack.
std::string unit_in(std::string_view code, const schema::Unit& u, const SheetContext& ctx);

// The words with the unit in brackets in each line of the variant ("全投资
// NPV（万元）", "Project NPV (k USD)"); the words alone for no unit. "bi"
// writes its English line where it differs from the Chinese one.
std::string unit_label(std::string_view zh, std::string_view en, const schema::Unit& u,
                       const SheetContext& ctx);

// A unit column's cell: the unit in each language of the variant ("bi" in
// Chinese). A figure shown as a percentage carries its "%" itself: its cell
// then holds only what the unit says beyond it ("/年" of "%/年").
std::string unit_cell(const schema::Unit& u, const SheetContext& ctx, bool shown_as_percent = false);

}  // namespace trevna::xport
