// The export's own translation tables: whole texts, phrases inside texts,
// parameter units and HTML entities.
#pragma once

#include <span>
#include <string_view>

#include "schema/dictionary.h"

namespace trevna::xport {

// A Chinese text and its English form, as in the main dictionary.
using TextPair = schema::DictEntry;

// Whole-text English forms consulted after the main dictionary: eleven entries
// of its own, then three run tables of texts that the exported tables hold
// (single words and units, cost-of-capital and decision cells, glossary
// explanations and already-bilingual texts). No key occurs twice.
extern const std::span<const TextPair> EN_EXTRA;
// The EN_EXTRA form of a text; empty when there is none.
std::string_view en_extra(std::string_view text);

// Phrase pairs that the English clean-up replaces inside longer texts, in
// list order. Leading and trailing blanks of the English forms belong to them.
extern const std::span<const TextPair> EN_PHRASES;
// The same pairs, longest Chinese phrase (in characters) first; pairs of equal
// length keep their list order.
std::span<const TextPair> en_sorted();

// English forms of parameter units for the parameter sheet.

}  // namespace trevna::xport
