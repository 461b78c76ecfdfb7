#pragma once
// How each figure is made: the one table of definitions, in words and
// symbols. A definition is found by a headline card's key or a statement
// column's Chinese name; the cards, the statements' item titles and the
// glossary all read it. Texts are Chinese and English; other languages come
// from the packs like every other text.
#include <array>
#include <span>
#include <string_view>

#include "schema/json_writer.h"

namespace trevna::schema {

struct Definition {
  std::array<std::string_view, 2> keys;  // the second may be empty
  std::string_view zh;
  std::string_view en;
};

extern const std::span<const Definition> DEFINITIONS;

// [{keys, zh, en}] in table order.
void write_definitions(JsonWriter& w);

}  // namespace trevna::schema
