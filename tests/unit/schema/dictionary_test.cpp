/*
 * Checks the Chinese to English dictionary behind the form and the decision table: that its keys
 * are unique, that it covers the texts those tables show, and that lookups match exactly. The
 * tests walk the constant tables and pass each label to en, whose empty result means there is no
 * English form. The functions bi and en_list are then tested on how they handle such gaps.
 */
#include "schema/dictionary.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "schema/choices.h"
#include "schema/decision.h"
#include "schema/fields.h"

namespace trevna::schema {
namespace {

TEST(Dictionary, HasOneEntryPerChineseText) {
  // The exact size is pinned, so adding or removing an entry means updating this number too.
  EXPECT_EQ(EN.size(), 526u);
  std::set<std::string_view> keys;
  for (const auto& e : EN) {
    EXPECT_TRUE(keys.insert(e.zh).second) << "duplicate " << e.zh;
    EXPECT_FALSE(e.en.empty()) << e.zh;
  }
}

TEST(Dictionary, CoversGroupsFieldsAndChoiceLabels) {
  // The choice lists whose options are mostly codes or native names.
  const std::set<std::string_view> open_lists{"display_ccy",  "model_ccy",   "ui_lang",  "ui_lang2",
                                              "wacc_country", "wacc_sector", "wacc_ccy", "rd_method"};
  for (const auto& g : GROUPS) {
    EXPECT_FALSE(en(g.title).empty()) << g.title;
    for (const auto& f : g.fields) {
      EXPECT_FALSE(en(f.label).empty()) << f.key;
    }
  }
  for (const auto& c : CHOICES) {
    // These lists are exempt because many of their options have no English form by design, such as
    // "欧元 EUR"; a gap in any other list is an error.
    if (open_lists.contains(c.key)) continue;
    for (const auto& o : c.options) EXPECT_FALSE(en(o.label).empty()) << c.key << " " << o.label;
  }
}

TEST(Dictionary, CoversTheDecisionTemplatesItems) {
  // Goes through the item lists of all templates, so a new item needs a dictionary entry before
  // this passes.
  for (const auto& list : DECISION_ITEMS)
    for (const auto& item : list.items) EXPECT_FALSE(en(item.label).empty()) << item.label;
}

TEST(Dictionary, ChoiceListsOfCodesHaveOnlyTheirFewEnglishForms) {
  EXPECT_EQ(en("人民币 CNY"), "CNY");
  EXPECT_EQ(en("美元 USD"), "USD");
  EXPECT_EQ(en("欧元 EUR"), "");
  EXPECT_EQ(en("无（单语言）"), "None (single language)");
  EXPECT_EQ(en("English 英语 (en)"), "");
  EXPECT_EQ(en("美元 USD"), "USD");
  EXPECT_EQ(en("人民币 RMB"), "");
  EXPECT_EQ(en("是（合成评级法）"), "");
}

TEST(Dictionary, LooksUpWholeTextsExactly) {
  struct Case {
    std::string_view zh, en;
  };
  // Matching is on the whole text, blanks included. The subsidy line is found only with its
  // leading full-width space, which becomes two plain spaces in English, and a trailing space is
  // enough to miss an entry.
  const Case cases[] = {
      {"债务占比", "Debt ratio"},
      {"超发电价", "Excess Generation Tariff"},
      {"储能上网收入", "Storage Feed-in Revenue"},
      {"无形及递延资产", "Intangibles & Deferred Assets"},
      {"项目总投资", "Total Investment"},
      {"\u3000其中：补贴收入", "  of which: Subsidy Revenue"},
      {"其中：补贴收入", ""},
      {"项目总投资 ", ""},
      {"其中：电站总投资", ""},
      {"术语表", ""},
      {"EBIT", ""},
      {"", ""},
      {"LCOE", "LCOE"},
      {"Rf + βL × ERP + CRP", "Rf + βL × ERP + CRP"},
      {"h/年（0=自动）", "h/yr (0=auto)"},
  };
  for (const auto& c : cases) EXPECT_EQ(en(c.zh), c.en) << c.zh;
}

TEST(Dictionary, BilingualTextShowsEnglishOnlyWhenItAddsSomething) {
  EXPECT_EQ(bi("总投资"), "总投资\nTotal Investment");
  // The English is dropped when it equals the Chinese or doesn't exist, so the same word never
  // appears twice.
  EXPECT_EQ(bi("LCOE"), "LCOE");
  EXPECT_EQ(bi("没有这个词"), "没有这个词");
  EXPECT_EQ(bi(""), "");
  EXPECT_EQ(bi("总投资", " / "), "总投资 / Total Investment");
}

TEST(Dictionary, ListKeepsPositionsAligned) {
  EXPECT_EQ(en_list({"项目", "数值", "单位", "说明"}),
            (std::vector<std::string>{"Item", "Value", "Unit", "Note"}));
  // A heading without English yields an empty string and isn't skipped, so each result still lines
  // up with its column.
  EXPECT_EQ(en_list({"项目年", "EBIT", "DSCR"}), (std::vector<std::string>{"Project Year", "", ""}));
}

}  // namespace
}  // namespace trevna::schema
