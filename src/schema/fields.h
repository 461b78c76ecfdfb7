// The form's fields: eleven ordered groups of field records.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "schema/units.h"

namespace trevna::schema {

// How a field is edited and what the engine holds for it:
//   Choice - a label of the key's choice list -> the label's engine value
//   Text   - text -> text
//   Int    - decimal number -> integer (truncated toward zero)
//   Float  - decimal number -> number
//   Pct    - percentage number (7) -> fraction (0.07)
enum class FieldKind { Choice, Text, Int, Float, Pct };

// "choice", "text", "int", "float", "pct".
std::string_view kind_name(FieldKind kind);

struct Field {
  std::string_view key;
  std::string_view label;  // Chinese; the English form is the dictionary's
  FieldKind kind;
  const UnitDef* unit = &unit::kNone;  // none for choice and text fields
  std::string_view ccy = {};           // a currency of its own (dollar prices); else the model's

  // The field's unit with money in `model_ccy` and amounts at `scale`.
  Unit unit_in(std::string_view model_ccy = "CNY", long long scale = kScaleWan) const {
    return unit_of(*unit, ccy.empty() ? model_ccy : ccy, scale);
  }
};

struct Group {
  std::string_view title;
  std::span<const Field> fields;
};

// The groups in form order, each with its fields in form order.
extern const std::span<const Group> GROUPS;

inline constexpr std::size_t kKnownKeyCount = 139;
// Every field key, in form order.
extern const std::span<const std::string_view> KNOWN_KEYS;
bool is_known_key(std::string_view key);

// The cost-of-capital selections whose form text is the code itself; their
// options come from the market data at run time.
inline constexpr std::array<std::string_view, 4> WACC_SELECT_KEYS{"wacc_country", "wacc_sector", "wacc_ccy",
                                                                  "rd_method"};
bool is_wacc_select_key(std::string_view key);

// The first field with that key in group order, or nullptr.
const Field* find_field(std::string_view key);

}  // namespace trevna::schema
