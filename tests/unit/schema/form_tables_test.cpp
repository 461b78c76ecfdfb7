// The form's constant tables: sizes, uniqueness and cross-references.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/params.h"
#include "schema/choices.h"
#include "schema/field_rules.h"
#include "schema/fields.h"

namespace trevna::schema {
namespace {

TEST(FormTables, GroupsHoldTheFormsFieldsInOrder) {
  // These sizes add up to 139, the number of known keys checked in the next test, so a new field
  // changes both places.
  const std::vector<std::size_t> sizes{18, 9, 10, 7, 15, 3, 3, 44, 9, 15, 6};
  // Stops the test on a mismatch, since the loop below would otherwise index past the end of the
  // shorter list.
  ASSERT_EQ(GROUPS.size(), sizes.size());
  for (std::size_t i = 0; i < sizes.size(); ++i)
    EXPECT_EQ(GROUPS[i].fields.size(), sizes[i]) << GROUPS[i].title;
  EXPECT_EQ(GROUPS[0].fields[0].key, "scenario");
  EXPECT_EQ(GROUPS[10].fields[5].key, "wacc_dscr");
  EXPECT_EQ(GROUPS[10].title, "折现与风险 (WACC)");
}

TEST(FormTables, KnownKeysAreUniqueAndAllButTheDisplayKeysAreEngineParameters) {
  ASSERT_EQ(KNOWN_KEYS.size(), 139u);
  std::set<std::string_view> seen;
  // Collects, in table order, the keys the engine doesn't know. They affect only language and
  // money display, so a new engine field that was never registered as a parameter would turn up
  // here.
  std::vector<std::string_view> page_only;
  for (auto key : KNOWN_KEYS) {
    EXPECT_TRUE(seen.insert(key).second) << key;
    if (!engine::find_param(key)) page_only.push_back(key);
  }
  EXPECT_EQ(page_only, (std::vector<std::string_view>{"ui_lang", "ui_lang2", "model_ccy", "amount_scale",
                                                      "display_ccy", "fx_user_rate"}));
}

TEST(FormTables, EveryChoiceFieldHasItsListAndNoOtherFieldHasOne) {
  std::set<std::string_view> choice_fields;
  for (const auto& g : GROUPS)
    for (const auto& f : g.fields)
      if (f.kind == FieldKind::Choice) {
        choice_fields.insert(f.key);
        // A choice field shows options, not a quantity, so its unit must be the one with an empty
        // code.
        EXPECT_TRUE(f.unit->code.empty()) << f.key;
      }
  std::set<std::string_view> lists;
  for (const auto& c : CHOICES) {
    EXPECT_TRUE(lists.insert(c.key).second) << c.key;
    EXPECT_FALSE(c.options.empty()) << c.key;
  }
  EXPECT_EQ(CHOICES.size(), 24u);
  // Comparing the two sets checks both directions: a choice field without a list fails, and so
  // does a list that no choice field uses.
  EXPECT_EQ(lists, choice_fields);
}

TEST(FormTables, LanguageAndCurrencyListsFollowTheirRules) {
  ASSERT_EQ(UI_LANGS.size(), 17u);
  ASSERT_EQ(UI_LANG2.size(), 18u);
  EXPECT_EQ(UI_LANG2[0].code, "none");
  for (std::size_t i = 0; i < UI_LANGS.size(); ++i) {
    // The second-language list is "none" followed by the first list in the same order, hence 18
    // entries against 17 and the shift by one.
    EXPECT_EQ(UI_LANG2[i + 1].code, UI_LANGS[i].code);
    // The code in brackets closes every label.
    std::string tail = "(" + std::string(UI_LANGS[i].code) + ")";
    EXPECT_TRUE(UI_LANGS[i].label.ends_with(tail)) << UI_LANGS[i].label;
  }

  ASSERT_EQ(CCY_LIST.size(), 74u);
  ASSERT_EQ(CCY_CODES.size(), 74u);
  std::set<std::string_view> codes;
  for (std::size_t i = 0; i < CCY_LIST.size(); ++i) {
    const auto& c = CCY_LIST[i];
    EXPECT_TRUE(codes.insert(c.code).second) << c.code;
    EXPECT_EQ(CCY_CODES[i], c.code);
    // The names for ten thousand units are derived from the other columns: for USD, 万 plus 美元 in
    // Chinese and "10K " plus the code in English.
    EXPECT_EQ(c.cn, "万" + std::string(c.prefix));
    EXPECT_EQ(c.en, "10K " + std::string(c.code));
    EXPECT_TRUE(c.label.ends_with(" " + std::string(c.code)));
    // Compares addresses: the lookup must return the entry in the table itself, which also proves
    // that no earlier entry answers to the same code.
    EXPECT_EQ(find_currency(c.code), &c);
  }
  EXPECT_EQ(find_currency("USD")->cn, "万美元");
  EXPECT_EQ(find_currency("XXX"), nullptr);
  const Choice* ccy = find_choice("display_ccy");
  ASSERT_EQ(ccy->options.size(), 74u);
  EXPECT_EQ(ccy->options[0].label, "人民币 CNY");
  EXPECT_EQ(ccy->options[0].value.str(), "CNY");
}

TEST(FormTables, RulesNameKnownFieldsAndTheirDriversOptions) {
  ASSERT_EQ(FIELD_RULES.size(), 46u);
  EXPECT_TRUE(FIELD_DISABLE.empty());
  std::set<std::string_view> dependents;
  for (const auto& r : FIELD_RULES) {
    // A field may depend on one driver only, so a second rule for the same key is an error.
    EXPECT_TRUE(dependents.insert(r.key).second) << r.key;
    EXPECT_TRUE(is_known_key(r.key)) << r.key;
    const Choice* driver = find_choice(r.driver);
    ASSERT_NE(driver, nullptr) << r.driver;
    // Rules name their driver's options by label, so rewording a label in the choice list breaks
    // the rule unless both change together. The one exception is "0" for rd_method, which is
    // accepted without being a label.
    for (auto v : r.values) {
      bool is_label = false;
      for (const auto& o : driver->options) is_label |= o.label == v;
      EXPECT_TRUE(is_label || (r.driver == "rd_method" && v == "0")) << r.key << " " << v;
    }
  }
  // Writes the rules out and parses them back, so the check covers the JSON that is produced and
  // not just the table; the last rule stands for the shape of them all.
  const Json rules = Json::parse(write_json([](JsonWriter& w) { write_rules(w, FIELD_RULES); }));
  EXPECT_EQ(rules.back(),
            (Json{{"key", "wacc_rd"}, {"driver", "rd_method"}, {"values", {"0", "否（投资人指定）"}}}));
}

TEST(FormTables, HintsAndNotesBelongToFormFields) {
  ASSERT_EQ(FIELD_HINTS.size(), 28u);
  for (const auto& h : FIELD_HINTS) {
    EXPECT_TRUE(is_known_key(h.key)) << h.key;
    EXPECT_EQ(find_hint(h.key), &h);
  }
  // A field may go without a hint, and the lookup then gives nullptr.
  EXPECT_EQ(find_hint("debt_rate"), nullptr);

  for (const auto& n : FIELD_NOTES) {
    const Choice* c = find_choice(n.key);
    ASSERT_NE(c, nullptr) << n.key;
    bool found = false;
    // Notes refer to an option by its label, except for wacc_ccy, where they use the option's
    // value. A note whose option matches nothing would never be found.
    for (const auto& o : c->options)
      found |= (n.key == "wacc_ccy" ? o.value.str() : std::string(o.label)) == n.option;
    EXPECT_TRUE(found) << n.key << " " << n.option;
  }
  const Json zh = Json::parse(write_json([](JsonWriter& w) { write_field_notes(w, false); }));
  const Json english = Json::parse(write_json([](JsonWriter& w) { write_field_notes(w, true); }));
  // Three fields have notes in Chinese only, which accounts for 12 against 9; the English output
  // leaves them out entirely and doesn't fall back to Chinese.
  EXPECT_EQ(zh.size(), 12u);
  EXPECT_EQ(english.size(), 9u);
  for (auto key : {"om_cost_mode", "storage_rev_on", "debt_base_mode"}) {
    EXPECT_TRUE(zh.contains(key));
    EXPECT_FALSE(english.contains(key));
  }
  EXPECT_EQ(zh["wacc_ccy"].size(), 3u);
  // Even in the English output the option keys stay Chinese; only the note's text is translated.
  EXPECT_EQ(english["plant_type"]["海上"], "Offshore wind; annual sea area use fee applies.");
}

}  // namespace
}  // namespace trevna::schema
