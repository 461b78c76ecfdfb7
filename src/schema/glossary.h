// The glossary of the abbreviations and terms of the result tables.
#pragma once

#include <span>
#include <string_view>

#include "base/json.h"
#include "schema/units.h"

namespace trevna::schema {

struct GlossaryTerm {
  std::string_view term;
  std::string_view full_name;  // English
  std::string_view zh;
  std::string_view note;     // Chinese explanation
  std::string_view note_en;  // English explanation
};
// The 34 terms in order.
extern const std::span<const GlossaryTerm> GLOSSARY;

// The glossary as a structured table of type "glossary"; a fresh map on every
// call. A row is [term, English name, {label, label_en} of the name, note]:
// the note a label pair, or for the LCOE a message naming its unit in the
// display currency of `money`.
Json build_glossary(const Money& money = {});

}  // namespace trevna::schema
