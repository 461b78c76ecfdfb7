#include "export/translate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "export/languages.h"
#include "export/translate_tables.h"
#include "export/utf8.h"
#include "schema/choices.h"
#include "schema/fields.h"
#include "schema/report_tables.h"

namespace trevna::xport {
namespace {

const std::filesystem::path kPacks = std::filesystem::path(TREVNA_SOURCE_DIR) / "tests/fixtures/export/i18n";

TEST(ExportLanguages, SheetListFollowsTheTableOrderAndNamesEverySheetInEnglish) {
  ASSERT_EQ(ALL_SHEETS.size(), 18u);
  EXPECT_EQ(ALL_SHEETS[0], "参数");
  EXPECT_EQ(ALL_SHEETS[1], "核心指标");
  for (std::size_t i = 0; i < schema::ALL_TABLE_NAMES.size(); ++i)
    EXPECT_EQ(ALL_SHEETS[i + 2], schema::ALL_TABLE_NAMES[i]);
  for (auto table : ALL_SHEETS) EXPECT_FALSE(has_ideograph(table_sheet_name(table))) << table;
  EXPECT_EQ(table_sheet_name("摊销表"), "Amortisation");
  EXPECT_EQ(table_sheet_name("其他表"), "其他表");
}

TEST(ExportLanguages, UnknownVariantsCountAsBilingual) {
  EXPECT_EQ(normalise_lang("en"), "en");
  EXPECT_EQ(normalise_lang("fr"), "bi");
  EXPECT_EQ(normalise_lang(""), "bi");
}

TEST(ExportLanguages, MoneyIsConvertedWhenTheFirstLanguageIsNotChinese) {
  struct Case {
    std::string lang;
    std::vector<std::string> langs;
    double factor;
  };
  const Case cases[] = {
      {"bi", {}, 1.0},
      {"zh-CN", {}, 1.0},
      {"en", {}, 10.0},
      {"zh-TW", {}, 10.0},
      {"pair", {"en", "zh"}, 10.0},
      {"pair", {"zh", "en"}, 1.0},
      {"pair", {"zh-TW", "en"}, 1.0},
      {"pair", {"", "none", "ru"}, 10.0},
      {"pair", {}, 1.0},
      {"bi", {"en"}, 1.0},
  };
  for (const auto& c : cases) {
    auto codes = pair_codes(c.lang, c.langs);
    EXPECT_EQ(money_factor(c.lang, codes), c.factor) << c.lang << " " << ::testing::PrintToString(c.langs);
  }
  EXPECT_THAT(pair_codes("pair", std::vector<std::string>{"", "none", "ru", "en"}),
              ::testing::ElementsAre("ru", "en"));
}

struct TrCase {
  std::string lang;
  std::string text;
  bool title;
  std::string expected;
};

TEST(ExportTranslator, RendersTextsInEachVariant) {
  const TrCase cases[] = {
      // Bilingual: titles get the dictionary's English line; table cells pass unchanged.
      {"bi", "指标", true, "指标\nMetric"},
      {"bi", "不在词典里的标签", true, "不在词典里的标签"},
      {"bi", "总投资\nTotal Investment", false, "总投资\nTotal Investment"},
      // English: dictionary, then the export's own table, then the clean-up.
      {"en", "某项收入（测试）\nSome Revenue （k）", false, "Some Revenue (k)"},
      {"en", "信用利差 Credit Spread", false, "Credit Spread"},
      {"en", "折现基准 = 运营第一年，运营期 25 年", false,
       "Discount Base = first operating year, operating period 25 years"},
      {"en", "所选币种 WACC = 9.5%（已作为模型折现率）；", false,
       "selected-currency WACC = 9.5% (used as the model discount rate)"},
      {"en", "完全未知的中文", false, "完全未知的中文"},
      // Chinese variants keep the Chinese lines; English-only texts stay whole.
      {"zh-CN", "总投资\nTotal Investment", false, "总投资"},
      {"zh-CN", "Only English", true, "Only English"},
      {"zh-TW", "指标", true, "指標"},
      {"zh-TW", "总投资\nTotal Investment", false, "總投資"},
      {"pair", "总投资\nTotal Investment", true, "总投资"},
  };
  ASSERT_TRUE(traditional_available()) << "OpenCC s2t is needed for the Traditional Chinese variant";
  for (const auto& c : cases)
    EXPECT_EQ(make_tr(c.lang)(c.text, c.title), c.expected) << c.lang << ": " << c.text;
}

TEST(ExportTranslator, EnglishCleanUpFollowsItsSteps) {
  const std::pair<std::string, std::string> cases[] = {
      // Punctuation, then deletion of what no table knows, then spacing.
      {"Rd 口径：合成评级法。", "Rd basis: Synthetic Rating."},
      {"A\u3000｜\u3000B；C，D", "A | B; C, D"},
      {"说明（ 备注 ）；；", "(Note)"},
      {"βL 与 ERP/CRP 三币种共用；Rf 取各币种 10Y 国债。",
       "βL is shared across three currencies; Rf from each currency's 10Y sovereign."},
      // A phrase already followed by its English form, in any case, is not doubled.
      {"国别违约利差 country default spread 5%", "Country Default Spread 5%"},
      {"（已作为模型折现率） (used as the model discount rate)", "(used as the model discount rate)"},
      // Nothing with a letter or digit left: the input comes back.
      {"（）——", "（）——"},
      {"纯中文", "纯中文"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(en_clean(in), out) << in;
}

TEST(ExportTranslator, PhrasesAreTriedLongestFirstKeepingListOrderOnTies) {
  auto sorted = en_sorted();
  ASSERT_EQ(sorted.size(), EN_PHRASES.size());
  ASSERT_EQ(EN_PHRASES.size(), 69u);
  const auto chars = [](std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += decode_at(s, i).len) ++n;
    return n;
  };
  const auto list_index = [&](const TextPair& p) {
    for (std::size_t i = 0; i < EN_PHRASES.size(); ++i)
      if (EN_PHRASES[i].zh == p.zh) return i;
    return EN_PHRASES.size();
  };
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    ASSERT_GE(chars(sorted[i - 1].zh), chars(sorted[i].zh));
    if (chars(sorted[i - 1].zh) == chars(sorted[i].zh)) {
      EXPECT_LT(list_index(sorted[i - 1]), list_index(sorted[i]));
    }
  }
  // "所选币种 WACC" is longer than "所选币种", so it wins inside a text.
  EXPECT_EQ(en_clean("所选币种 WACC"), "selected-currency WACC");
}

TEST(ExportTranslator, ExtraTableHasEachKeyOnceAndItsNamedEntries) {
  std::set<std::string_view> keys;
  for (const auto& e : EN_EXTRA) {
    EXPECT_TRUE(keys.insert(e.zh).second) << "twice: " << e.zh;
    EXPECT_FALSE(e.en.empty()) << e.zh;
  }
  EXPECT_EQ(en_extra("吉尔吉斯斯坦共和国600MW光伏发电项目"), "Kyrgyz Republic 600MW Solar PV Project");
  EXPECT_EQ(en_extra("全投资 IRR\nProject IRR"), "Project IRR");
  EXPECT_EQ(en_extra("万"), "10k");
  EXPECT_EQ(en_extra("没有"), "");
}

TEST(ExportTranslator, PickBilingualKeepsTheLinesOfOneLanguage) {
  EXPECT_EQ(pick_bilingual("中文\n\n   \nEnglish\n（元/kWh）", "en"), "English");
  EXPECT_EQ(pick_bilingual("中文\n\n   \nEnglish\n（元/kWh）", "zh-CN"), "中文\n（元/kWh）");
  EXPECT_EQ(pick_bilingual("Only English", "zh"), std::nullopt);
  EXPECT_EQ(pick_bilingual("只有中文", "en"), std::nullopt);
  // Extension A (U+3400) counts for line picking but is no ideograph.
  EXPECT_EQ(pick_bilingual("\u3400x", "en"), std::nullopt);
  EXPECT_FALSE(has_ideograph("\u3400x"));
}

TEST(ExportTranslator, TextInUsesPacksThenEnglishTablesThenRuns) {
  EXPECT_EQ(text_in("zh", "指标", kPacks), "指标");
  EXPECT_EQ(text_in("ru", "指标", kPacks), "Показатель");
  // A pack entry is written as it stands (text that looks like an HTML
  // reference included). Units are rendered from the unit catalog before
  // they get here, so a unit text is never rewritten.
  EXPECT_EQ(text_in("ru", "营业收入", kPacks), "Выручка &amp; доход");
  // Without a (non-empty) pack entry: the English tables, then runs.
  EXPECT_EQ(text_in("ru", "空", kPacks), "空");
  EXPECT_EQ(text_in("ru", "数值", kPacks), "Value");
  EXPECT_EQ(text_in("ru", "瓦，未知", kPacks), "Вт，未知");
  EXPECT_EQ(text_in("en", "100 万 + 人民币", kPacks), "100 10k + RMB");
  // A run followed by its own translation is not translated twice.
  EXPECT_EQ(text_in("en", "光伏组件 PV Modules"), "PV Modules");
  // zh-TW: the pack, else the converted text (never English).
  EXPECT_EQ(text_in("zh-TW", "营业收入", kPacks), "營業收入（包）");
  EXPECT_EQ(text_in("zh-TW", "指标", kPacks), "指標");
}

TEST(ExportTranslator, PackCodesNameOnlyFilesInThePackFolder) {
  EXPECT_TRUE(pack_table(kPacks, "broken").empty());
  EXPECT_TRUE(pack_table(kPacks, "missing").empty());
  EXPECT_TRUE(pack_table(kPacks, "../export/i18n/ru").empty());
  EXPECT_TRUE(pack_table(kPacks, "..").empty());
  EXPECT_TRUE(pack_table({}, "ru").empty());
  EXPECT_EQ(pack_table(kPacks, "ru").size(), 5u);
  EXPECT_EQ(text_in("../export/i18n/ru", "指标", kPacks), "Metric");
}

TEST(ExportTranslator, PairStacksEachLanguageOnce) {
  const std::vector<std::string> zh_en{"zh", "en"}, en_zh{"en", "zh"}, none;
  EXPECT_EQ(tr_pair("WACC", zh_en), "WACC");
  EXPECT_EQ(tr_pair("指标", en_zh), "Metric\n指标");
  EXPECT_EQ(tr_pair("指标", none), "指标\nMetric");
  // Bilingual cells: the Chinese lines for Chinese, a whole translation or
  // the English lines for the others.
  EXPECT_EQ(tr_pair("总投资\nTotal Investment", zh_en), "总投资\nTotal Investment");
  EXPECT_EQ(tr_pair("全投资 IRR\nProject IRR", en_zh), "Project IRR\n全投资 IRR");
  EXPECT_EQ(tr_pair("某种成本\nSome Cost", en_zh), "Some Cost\n某种成本");
  EXPECT_EQ(tr_pair("指标", std::vector<std::string>{"zh-TW", "ru"}, kPacks), "指標\nПоказатель");
}

}  // namespace
}  // namespace trevna::xport

namespace trevna::xport {
namespace {

// Every label, unit and choice of the form reads in English without Chinese,
// whatever the parameter set holds.
TEST(ExportTranslator, EveryFormTextHasAnEnglishForm) {
  const Translator tr = make_tr("en");
  for (const auto& group : schema::GROUPS)
    for (const auto& field : group.fields) {
      EXPECT_FALSE(has_ideograph(tr(field.label, true))) << field.label;
      EXPECT_FALSE(has_ideograph(schema::unit_text(field.unit_in(), true))) << field.key;
    }
  for (const auto& choice : schema::CHOICES)
    for (const auto& option : choice.options) {
      std::string_view english = english_of(option.label);
      EXPECT_FALSE(has_ideograph(english.empty() ? en_clean(option.label) : std::string(english)))
          << choice.key << ": " << option.label;
    }
}

}  // namespace
}  // namespace trevna::xport
