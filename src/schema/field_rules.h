// Visibility rules, hints and per-option notes of the form's fields.
#pragma once

#include <span>
#include <string_view>

#include "schema/json_writer.h"

namespace trevna::schema {

// The field `key` applies only while the form text of `driver` is one of `values`.
struct FieldRule {
  std::string_view key;
  std::string_view driver;
  std::span<const std::string_view> values;
};
// 45 rules, one per dependent key. The page evaluates them; coercion ignores them.
extern const std::span<const FieldRule> FIELD_RULES;
// Fields shown disabled rather than left out: none.
extern const std::span<const FieldRule> FIELD_DISABLE;
// {key, driver, values} for each rule, as the page receives them.
void write_rules(JsonWriter& w, std::span<const FieldRule> rules);

struct FieldHint {
  std::string_view key;
  std::string_view zh;
  std::string_view en;
};
extern const std::span<const FieldHint> FIELD_HINTS;
// The hint of a key, or nullptr (the field then has empty hints).
const FieldHint* find_hint(std::string_view key);

// A note that explains one option of a choice field. The option is the
// choice label, except for wacc_ccy whose options are its codes. `en` is empty
// where the note has no English form.
struct FieldNote {
  std::string_view key;
  std::string_view option;
  std::string_view zh;
  std::string_view en;
};
extern const std::span<const FieldNote> FIELD_NOTES;
// key -> option -> note, in table order; in English, keys without English
// notes are left out.
void write_field_notes(JsonWriter& w, bool english);

}  // namespace trevna::schema
