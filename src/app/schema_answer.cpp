// The schema answer (the form's groups, choices, cards, tables, rules, notes
// and limits, the comparison sizes and the derived panel's rows) and the form
// values of the presets.
#include <cmath>
#include <cstdint>
#include <string>

#include "app/answers.h"
#include "app/api.h"
#include "app/app_info.h"
#include "app/comparisons.h"
#include "app/derived.h"
#include "app/field_options.h"
#include "app/solve_op.h"
#include "base/json.h"
#include "engine/params.h"
#include "schema/cards.h"
#include "schema/choices.h"
#include "schema/coerce.h"
#include "schema/definitions.h"
#include "schema/dictionary.h"
#include "schema/field_rules.h"
#include "schema/fields.h"
#include "schema/json_writer.h"
#include "schema/limits.h"
#include "schema/presets.h"
#include "schema/report_tables.h"
#include "schema/technology.h"
#include "schema/units.h"

namespace trevna::app {

namespace msg = schema::msg;
namespace {

// The form texts of a parameter set.
void write_display_all(schema::JsonWriter& w, const Json& params) {
  w.begin_object();
  // The order is that of KNOWN_KEYS, not of `params`: a parameter outside that table is left out
  // of the form, and a known key that `params` lacks gets no member at all, rather than an empty
  // text.
  for (auto key : schema::KNOWN_KEYS) {
    auto it = params.find(key);
    if (it == params.end()) continue;
    // A zero storage price shows as an empty field: it then follows the guaranteed tariff.
    if (key == "storage_elec_price" && it->is_number() && std::abs(it->get<double>()) < 1e-12)
      w.member(key, "");
    else
      w.member(key, schema::display_value(key, *it));
  }
  w.end_object();
}

// The engine defaults with a preset's overrides on top.
Json preset_params(const Json& overrides) {
  Json full = engine::params_to_json(engine::DEFAULTS);
  // The merge goes key by key at the top level: an override replaces the default of its key, and
  // keys it does not name keep theirs. Updating in the other direction would let the defaults wipe
  // out the preset.
  full.update(overrides);
  return full;
}

// The same as form texts, with the preset's name.
Json scenario_values(const Json& overrides, std::string_view name) {
  const Json full = preset_params(overrides);
  // The display texts exist only as writer output, so they are written to a string and parsed back
  // to get an object that can take one more member. The name is set last, so it stands whatever
  // the parameters hold under that key.
  Json values = Json::parse(schema::write_json([&](schema::JsonWriter& w) { write_display_all(w, full); }));
  values["scenario"] = name;
  return values;
}

// Writes the labels by position, without keys: entry i is option i in both languages, so the
// Chinese and the English array of one choice can be read side by side.
void write_labels(schema::JsonWriter& w, const schema::Choice& choice, bool english) {
  w.begin_array();
  for (const auto& option : choice.options) w.text(english ? schema::en(option.label) : option.label);
  w.end_array();
}

void write_groups(schema::JsonWriter& w) {
  w.begin_array();
  for (const auto& g : schema::GROUPS) {
    w.begin_object();
    w.member("title", g.title);
    w.member("title_en", schema::en(g.title));
    w.key("fields");
    w.begin_array();
    for (const auto& f : g.fields) {
      // A field may have no hint. Both hint members are then written as empty strings, so every
      // field object has the same members.
      const schema::FieldHint* hint = schema::find_hint(f.key);
      w.begin_object();
      w.member("key", f.key);
      w.member("label", f.label);
      w.member("label_en", schema::en(f.label));
      w.member("kind", schema::kind_name(f.kind));
      const schema::Unit unit = f.unit_in();
      w.member("unit", schema::unit_text(unit));
      w.member("unit_en", schema::unit_text(unit, true));
      w.member("u", schema::unit_json(unit));
      w.member("hint", hint ? hint->zh : std::string_view());
      w.member("hint_en", hint ? hint->en : std::string_view());
      w.end_object();
    }
    w.end_array();
    w.end_object();
  }
  w.end_array();
}

void write_schema_cards(schema::JsonWriter& w) {
  w.begin_array();
  for (const auto& c : schema::CARD_DEFS) {
    // The unit is looked up by the card's key, not stored on the card; its two texts and its
    // structured form below all come from this one value.
    const schema::Unit unit = schema::unit_of(schema::card_unit(c.key));
    w.begin_object();
    w.member("key", c.key);
    w.member("label", c.label);
    w.member("label_en", schema::en(c.label));
    w.member("kind", c.kind);
    w.member("cat", c.cat);
    w.member("cat_en", schema::en(c.cat));
    w.member("merit", c.merit);
    w.member("unit", schema::unit_text(unit));
    w.member("unit_en", schema::unit_text(unit, true));
    w.member("u", schema::unit_json(unit));
    w.end_object();
  }
  w.end_array();
}

}  // namespace

Json Api::defaults() {
  // kBaseScenario must be a name that scenario_overrides knows, since the result is dereferenced
  // directly; schema_text relies on the same rule.
  return {{"ok", true},
          {"values", scenario_values(*engine::scenario_overrides(kBaseScenario), kBaseScenario)}};
}

Json Api::preset(std::string_view name) {
  auto overrides = engine::scenario_overrides(name);
  // The test is for an unknown name, not for empty overrides: a preset that changes nothing still
  // answers with the plain defaults.
  if (!overrides) return failure(msg::kScenarioUnknown, {{"name", name}});
  return {{"ok", true}, {"values", scenario_values(*overrides, name)}};
}

Json Api::schema() {
  // Parsing the text keeps schema_text the single source, so a new member is added there and shows
  // up in both forms.
  return Json::parse(schema_text());
}

std::string Api::schema_text() {
  schema::JsonWriter w(256 * 1024);
  w.begin_object();
  w.member("appName", app_name_);
  w.member("version", APP_VERSION);
  w.member("buildStamp", build_stamp(asset_base_));
  // From here on each key must be followed by exactly one value, so a key and the call that writes
  // its value move together.
  w.key("groups");
  write_groups(w);
  // Two passes over the same table give two objects with the same choice keys, first Chinese, then
  // English.
  for (const bool english : {false, true}) {
    w.key(english ? "choicesEn" : "choices");
    w.begin_object();
    for (const auto& c : schema::CHOICES) {
      w.key(c.key);
      write_labels(w, c, english);
    }
    w.end_object();
  }
  w.key("fieldOptions");
  // The options are built from the live record as it stands at this call, so the text is not a
  // constant of the program.
  write_field_options(w, *live_record(), engine::DEFAULTS.wacc_country);
  w.key("defaults");
  // The same parameter set as in defaults(), written straight into the answer and without the
  // preset's name that scenario_values adds.
  write_display_all(w, preset_params(*engine::scenario_overrides(kBaseScenario)));
  w.key("cards");
  write_schema_cards(w);
  w.key("tables");
  schema::write_table_list(w);
  w.key("sheets");
  schema::write_sheet_list(w);
  w.key("rules");
  schema::write_rules(w, schema::FIELD_RULES);
  w.key("disableRules");
  schema::write_rules(w, schema::FIELD_DISABLE);
  w.key("notes");
  schema::write_field_notes(w, false);
  w.key("notesEn");
  schema::write_field_notes(w, true);
  // Both arrays follow SCENARIO_NAMES, so an English name belongs to the Chinese one at the same
  // index.
  for (const bool english : {false, true}) {
    w.key(english ? "scenariosEn" : "scenarios");
    w.begin_array();
    for (auto name : SCENARIO_NAMES) w.text(english ? schema::en(name) : name);
    w.end_array();
  }
  w.key("definitions");
  schema::write_definitions(w);
  w.key("scenarioSets");
  schema::write_preset_settings(w);
  // The size of the comparison runs, for the page's progress texts.
  w.member_integer("sensitivityRuns", static_cast<std::int64_t>(SENS_DRIVERS.size() * SENS_FACTORS.size()));
  w.key("termLevels");
  w.begin_array();
  for (int level : TERM_LEVELS) w.integer(level);
  w.end_array();
  w.key("derivedFields");
  write_derived_fields(w);
  // The fields a goal seek may vary (the solve panel offers only these).
  w.key("solveDrivers");
  w.begin_array();
  // The list is filtered by the same driver_member check that Api::solve applies, so a driver
  // listed here is not refused there as a bad one; wacc_dscr, for example, is absent because the
  // market-data step reads it.
  for (auto key : solve_drivers()) w.text(key);
  w.end_array();
  w.key("limits");
  schema::write_limits(w);
  w.key("messages");
  schema::write_messages(w);
  w.member("units", schema::units_catalog_json());
  w.key("technology");
  schema::write_technology(w);
  // The word each currency has in a Chinese unit ("美元/kWh"); other languages write the code.
  w.key("currencyWords");
  w.begin_object();
  for (const auto& c : schema::CCY_LIST) w.member(c.code, c.prefix);
  w.end_object();
  w.end_object();
  return w.take();
}

}  // namespace trevna::app
