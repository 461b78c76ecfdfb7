/*
 * Checks how a unit definition, a currency and a scale become text and JSON. unit_of joins the
 * three into a Unit, which unit_text renders in Chinese or English, unit_text_in renders through a
 * language pack, and unit_json and unit_from_json carry to JSON and back. The last tests walk the
 * unit catalog and the form's fields, so a new entry there is checked too.
 */
#include "schema/units.h"

#include <gtest/gtest.h>

#include <set>

#include "schema/fields.h"

namespace trevna::schema {
namespace {

// UTF-8 lead bytes E3 to E9 start the characters U+3000 to U+9FFF; 万, for one, is E4 B8 87.
// Continuation bytes stay below C0, so stepping byte by byte cannot mistake one for a lead.
bool has_ideograph(std::string_view s) {
  for (std::size_t i = 0; i + 2 < s.size(); ++i)
    if (static_cast<unsigned char>(s[i]) >= 0xE3 && static_cast<unsigned char>(s[i]) <= 0xE9) return true;
  return false;
}

TEST(Units, RenderCurrencyAndScaleFromData) {
  struct Case {
    const UnitDef& def;
    std::string_view ccy;
    long long scale;
    std::string_view zh, en;
  };
  const Case cases[] = {
      {unit::kMoney, "CNY", 10000, "万元", "10K CNY"},
      {unit::kMoney, "USD", 10000, "万美元", "10K USD"},
      {unit::kMoney, "EUR", 1000, "千欧元", "k EUR"},
      {unit::kMoney, "USD", 1000000, "百万美元", "M USD"},
      {unit::kMoneyPerYear, "CNY", 10000, "万元/年", "10K CNY/yr"},
      {unit::kPricePerKwh, "USD", 10000, "美元/kWh", "USD/kWh"},  // a price takes no scale
      {unit::kPricePerUsd, "EUR", 1, "欧元/美元", "EUR/USD"},
      {unit::kYears, "USD", 10000, "年", "yr"},  // no currency where none belongs
      {unit::kCalendarYear, "CNY", 1, "", ""},
      {unit::kPoints, "CNY", 1, "个百分点", "pp"},
  };
  for (const auto& c : cases) {
    const Unit u = unit_of(c.def, c.ccy, c.scale);
    EXPECT_EQ(unit_text(u), c.zh) << c.def.code;
    EXPECT_EQ(unit_text(u, true), c.en) << c.def.code;
  }
}

TEST(Units, DescriptorCarriesCurrencyAndScaleOnlyWhereTheyBelong) {
  EXPECT_EQ(unit_json(unit_of(unit::kMoney, "USD", 1000)).dump(),
            R"({"unit":"money","ccy":"USD","scale":1000})");
  EXPECT_EQ(unit_json(unit_of(unit::kPricePerWh, "USD", 1000)).dump(), R"({"unit":"price/Wh","ccy":"USD"})");
  EXPECT_EQ(unit_json(unit_of(unit::kHours, "USD", 1000)).dump(), R"({"unit":"h"})");
  EXPECT_TRUE(unit_json(Unit{}).is_null());
  // Code, currency and scale must all survive the round trip; an unknown code gives no unit at
  // all.
  const Unit back = *unit_from_json(unit_json(unit_of(unit::kMoney, "EUR", 1000000)));
  EXPECT_EQ(back, unit_of(unit::kMoney, "EUR", 1000000));
  EXPECT_FALSE(unit_from_json(Json{{"unit", "furlong"}}));
}

TEST(Units, PackTranslatesPatternsAndFallsBackToEnglish) {
  // Pack keys are the Chinese patterns, and they nest: {money}/年 becomes {money}/год, its {money}
  // is filled from 万{ccy} as 10 тыс. {ccy}, and {ccy} becomes USD.
  const Json ru = {{"{money}/年", "{money}/год"}, {"万{ccy}", "10 тыс. {ccy}"}};
  EXPECT_EQ(unit_text_in(unit_of(unit::kMoneyPerYear, "USD"), "ru", ru), "10 тыс. USD/год");
  EXPECT_EQ(unit_text_in(unit_of(unit::kHoursPerYear), "ru", ru), "h/yr");
  const Json tw = {{"万{ccy}", "萬{ccy}"}, {"欧元", "歐元"}};
  // For zh-TW the pack translates the currency's name as well as the pattern; plain zh leaves the
  // same pack unused.
  EXPECT_EQ(unit_text_in(unit_of(unit::kMoney, "EUR"), "zh-TW", tw), "萬歐元");
  EXPECT_EQ(unit_text_in(unit_of(unit::kMoney, "EUR"), "zh", tw), "万欧元");
}

TEST(Units, CatalogCodesAreUniqueAndEnglishHasNoChinese) {
  std::set<std::string_view> codes;
  for (const auto& u : unit_catalog()) {
    EXPECT_TRUE(codes.insert(u.code).second) << u.code;
    EXPECT_FALSE(has_ideograph(u.en)) << u.code;
    // Addresses are compared, so the lookup must return the catalog's own entry and not a copy.
    EXPECT_EQ(find_unit(u.code), &u);
  }
  for (const auto& s : money_scales()) EXPECT_FALSE(has_ideograph(s.en)) << s.code;
}

// With the defaults (yuan, 万) every field's unit reads as the form always
// wrote it.
TEST(Units, FieldUnitsInYuanReadAsTheFormsTexts) {
  std::set<std::string> seen;
  for (const auto& g : GROUPS)
    for (const auto& f : g.fields) seen.insert(unit_text(f.unit_in()));
  for (std::string_view text : {"万元/年", "元/kWh", "元/Wp(DC)", "美元/公顷·年", "元/美元", "%（末年末）"})
    EXPECT_TRUE(seen.contains(std::string(text))) << text;
}

}  // namespace
}  // namespace trevna::schema
