// Cell and row constructors, headline cards and the glossary.
#include "schema/structured.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/model.h"
#include "schema/cards.h"
#include "schema/dictionary.h"
#include "schema/glossary.h"
#include "schema/messages.h"

namespace trevna::schema {
namespace {

// The whole dumped string is compared, so the order of keys counts as well as their values. A span
// of 1, an empty alignment and a false strong leave no key behind. Extras are written as given:
// null and 0 both stay.
TEST(Structured, CellCarriesOnlyWhatIsSet) {
  EXPECT_EQ(make_cell("x").dump(), R"({"t":"x"})");
  EXPECT_EQ(make_cell("x", 2, "right", true, {{"sub", "s1"}, {"input", nullptr}}).dump(),
            R"({"t":"x","span":2,"align":"right","strong":true,"sub":"s1","input":null})");
  EXPECT_EQ(make_cell("x", 1, {}, false, {{"value", 0}}).dump(), R"({"t":"x","value":0})");
}

TEST(Structured, DefRowTranslatesItemAndNoteButNeverTheUnit) {
  // Without a note the fourth cell is an empty string, so a row keeps four cells, and without a
  // class there is no cls key.
  EXPECT_EQ(def_row("总投资", "1,234.5", "万元").dump(),
            R"({"cells":["总投资\nTotal Investment","1,234.5","万元",""]})");
  EXPECT_EQ(def_row("LCOE", "0.3", "元/kWh", "分子合计 ÷ 发电量现值 ÷ 1e4", "total"),
            (Json{{"cells",
                   {"LCOE", "0.3", "元/kWh", "分子合计 ÷ 发电量现值 ÷ 1e4\nNumerator ÷ PV generation ÷ 1e4"}},
                  {"cls", "total"}}));
  // A label the dictionary lacks stands alone, with no line break and no empty second line.
  EXPECT_EQ(def_row("没有英文", "1", "单位")["cells"][0], "没有英文");
}

TEST(Cards, DefinitionsAreCompleteAndTranslated) {
  ASSERT_EQ(CARD_DEFS.size(), 19u);
  ASSERT_EQ(CARD_UNITS.size(), 19u);
  std::set<std::string_view> keys;
  std::vector<std::string_view> categories;
  for (std::size_t i = 0; i < CARD_DEFS.size(); ++i) {
    const auto& c = CARD_DEFS[i];
    EXPECT_TRUE(keys.insert(c.key).second) << c.key;
    // CARD_DEFS and CARD_UNITS are matched by position: a card added, removed or moved in one
    // needs the same change in the other.
    EXPECT_EQ(CARD_UNITS[i].key, c.key);
    EXPECT_FALSE(en(c.label).empty()) << c.label;
    EXPECT_FALSE(en(c.cat).empty()) << c.cat;
    EXPECT_TRUE(c.merit == "higher" || c.merit == "lower" || c.merit == "neutral") << c.key;
    // Only a change of category is recorded, so the list holds one entry per run of cards. A card
    // placed away from the others of its category would make that category appear twice and fail
    // the comparison below.
    if (!c.cat.empty() && (categories.empty() || categories.back() != c.cat)) categories.push_back(c.cat);
    // Every card but the five the compute request adds reads a metric.
    static const std::set<std::string_view> added{"unit_cost_w", "total_investment", "station_invest",
                                                  "storage_invest", "equity_total"};
    if (!added.contains(c.key)) {
      EXPECT_TRUE(engine::find_metric(engine::Metrics{}, c.key).has_value()) << c.key;
    }
  }
  EXPECT_EQ(categories, (std::vector<std::string_view>{"收益", "偿债", "规模", "回报"}));
  EXPECT_EQ(card_unit("lcoe").code, "price/kWh");
}

TEST(Cards, TextFollowsTheKind) {
  EXPECT_EQ(card_text("pct", 0.1159), "11.59%");
  EXPECT_EQ(card_text("num0", 131186.3), "131,186");
  // 1.25 is exact in binary and lies halfway between 1.2 and 1.3; the tie goes to the even digit,
  // giving 1.2 rather than 1.3.
  EXPECT_EQ(card_text("num1", 1.25), "1.2");
  EXPECT_EQ(card_text("num2", 1.5), "1.50");
  EXPECT_EQ(card_text("raw4", 0.31234567), "0.3123");
  for (auto kind : {"pct", "num0", "num1", "num2", "raw4"}) {
    // A missing value, NaN and infinity all show the same dash, whatever the kind.
    EXPECT_EQ(card_text(kind, std::nullopt), "—");
    EXPECT_EQ(card_text(kind, std::nan("")), "—");
    EXPECT_EQ(card_text(kind, HUGE_VAL), "—");
  }
}

TEST(Glossary, ListsThirtyFourTermsInFourColumns) {
  const Json g = build_glossary();
  EXPECT_EQ(g["type"], "glossary");
  EXPECT_EQ(g["title"], "术语表");
  EXPECT_EQ(g["title_en"], "Glossary");
  EXPECT_EQ(g["cols"], (Json{"缩写 / 术语", "英文全称", "中文", "说明"}));
  EXPECT_EQ(g["cols_en"], (Json{"Term", "Full name", "Chinese", "Note"}));
  EXPECT_EQ(g["name_col"], (Json{{"label", "名称"}, {"label_en", "Name"}}));
  ASSERT_EQ(g["rows"].size(), 34u);
  for (const auto& row : g["rows"]) {
    EXPECT_EQ(row.size(), 4u);
    // A note that has a label must also have English text; a note without a label passes here.
    EXPECT_FALSE(row[3].contains("label") && row[3]["label_en"].get<std::string>().empty()) << row.dump();
  }
  // The first two cells are plain strings, while the last two pair a Chinese label with its
  // English.
  EXPECT_EQ(g["rows"][0],
            (Json{"IRR",
                  "Internal Rate of Return",
                  {{"label", "内部收益率"}, {"label_en", "Internal Rate of Return"}},
                  {{"label", "使项目净现值为零的折现率；全投资 IRR 不考虑融资结构"},
                   {"label_en",
                    "Discount rate at which the project NPV is zero; project IRR ignores the financing "
                    "structure"}}}));
  EXPECT_EQ(g["rows"][33][0], "Tax holiday");
  // A fresh map every time: a caller's rewrite cannot leak into the next one.
  Json changed = build_glossary();
  changed["rows"][0][0] = "x";
  EXPECT_EQ(build_glossary(), g);
}

// The LCOE's note names its unit in the display currency, never in yuan words.
TEST(Glossary, LcoeNoteNamesTheDisplayCurrency) {
  // Reads the message code and arguments from the LCOE row's note and renders them through the
  // catalog. With no such row it returns an empty string, which matches none of the expected
  // texts.
  const auto note_of = [](const Json& g, bool english) {
    for (const auto& row : g["rows"])
      if (row[0] == "LCOE")
        return message_text(*find_message(row[3]["msg"]["code"].get<std::string>()), row[3]["msg"]["args"],
                            english);
    return std::string();
  };
  EXPECT_EQ(note_of(build_glossary(), false), "全生命周期成本现值 ÷ 发电量现值，元/kWh");
  Money usd;
  // Only the currency shows in the note: CNY gives 元/kWh and USD gives 美元/kWh, and the rate
  // appears in neither text.
  usd.ccy = "USD";
  usd.rate = 0.14;
  const Json g = build_glossary(usd);
  EXPECT_EQ(note_of(g, false), "全生命周期成本现值 ÷ 发电量现值，美元/kWh");
  EXPECT_EQ(note_of(g, true), "PV of lifetime costs ÷ PV of generation, USD/kWh");
}

}  // namespace
}  // namespace trevna::schema
