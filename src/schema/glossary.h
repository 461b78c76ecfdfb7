// The glossary of the abbreviations and terms of the result tables.
#pragma once

#include <span>
#include <string_view>

#include "base/json.h"

namespace trevna::schema {

struct GlossaryTerm {
  std::string_view term;
  std::string_view full_name;  // English
  std::string_view zh;
  std::string_view note;  // Chinese explanation
};
// The 34 terms in order.
extern const std::span<const GlossaryTerm> GLOSSARY;

// The glossary as a structured table of type "glossary"; a fresh map on every call.
Json build_glossary();

}  // namespace trevna::schema
