// The headline metric cards of a result.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "schema/units.h"

namespace trevna::schema {

struct CardDef {
  std::string_view key;    // metric key
  std::string_view label;  // Chinese; English forms are the dictionary's
  std::string_view kind;   // "pct", "num0", "num1", "num2", "raw4"
  std::string_view cat;    // category heading shared by related cards
  // Which way a change is for the better: "higher", "lower", or "neutral"
  // for a figure that follows a choice of the project rather than its merit.
  std::string_view merit;
};
// The 19 cards, grouped by category in the order 收益, 偿债, 规模, 回报.
extern const std::span<const CardDef> CARD_DEFS;

struct CardUnit {
  std::string_view key;
  const UnitDef* unit;  // none for percentages
};
// The unit of every card, in card order.
extern const std::span<const CardUnit> CARD_UNITS;
// The unit of a card key; empty for an unknown key.
const UnitDef& card_unit(std::string_view key);

// A card's text by kind; the dash for a missing or non-finite value.
std::string card_text(std::string_view kind, std::optional<double> value);

}  // namespace trevna::schema
