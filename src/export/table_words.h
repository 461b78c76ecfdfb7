// The words of the structured tables (decision, LCOE, glossary) in a workbook
// variant: label pairs through the variant's translator, messages and unit
// descriptors rendered in each of its languages from the catalogs and packs.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"
#include "export/sheets.h"

namespace trevna::xport {

// The languages a variant writes, one line each: "bi" Chinese and English,
// "en", "zh-CN" as "zh", "zh-TW", "pair" its codes (Chinese without codes).
std::vector<std::string> variant_languages(const SheetContext& ctx);

// A message {code, args} of the catalog in each of the variant's languages,
// one line each; empty for a code the catalog does not know.
std::string message_in_variant(const Json& message, const SheetContext& ctx);

// A cell of a structured table as the variant writes it: {msg} a message,
// {label, label_en[, number]} a label, {t} a figure or text through the
// translator, {u} alone a unit; a plain string through the translator.
// `title` marks heads (it matters for "bi" texts only).
std::string structured_cell_text(const Json& cell, const SheetContext& ctx, bool title);

}  // namespace trevna::xport
