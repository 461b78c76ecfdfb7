// The derived-parameter panel: read-only figures that follow from the form's
// values (investment totals, storage hours, guaranteed tariff, unit costs),
// shown beside the form groups.
#pragma once

#include <span>
#include <string_view>

#include "base/json.h"
#include "engine/model.h"
#include "schema/json_writer.h"
#include "schema/units.h"

namespace trevna::app {

struct DerivedField {
  std::string_view key;
  std::string_view label;
  std::string_view label_en;
  const schema::UnitDef* unit;  // none when the value carries its own unit
  std::string_view under;       // the form field the row belongs under; empty for none
  std::string_view hint;
  std::string_view hint_en;
};

struct DerivedGroup {
  std::string_view title;  // a form group title
  std::span<const DerivedField> rows;
};
extern const std::span<const DerivedGroup> DERIVED_FIELDS;

// The rows as the schema sends them: group title -> [{key, label, label_en,
// unit, unit_en, under, hint, hint_en}].
void write_derived_fields(schema::JsonWriter& w);

// The storage cell replacements over the operating period, not discounted
// (万元, a positive outlay).
double replacements_total(const engine::ModelResult& m);

// Row key -> display text, from the record's effective parameters; money and
// price rows multiplied by `scale`.
Json build_derived(const engine::ModelResult& m, const schema::Money& shown = {});

}  // namespace trevna::app
