// The message catalog: one row per code, both languages with the same slots,
// and every code the sources name is a row of it.
#include "schema/messages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "schema/units.h"

namespace trevna::schema {
namespace {

std::multiset<std::string> slots(std::string_view text) {
  std::multiset<std::string> out;
  static const std::regex slot(R"(\{([a-z_]+)\})");
  const std::string s(text);
  for (auto it = std::sregex_iterator(s.begin(), s.end(), slot); it != std::sregex_iterator(); ++it)
    out.insert((*it)[1]);
  return out;
}

TEST(MessageCatalog, CodesAreUniqueAsciiAndBothTemplatesHaveTheSameSlots) {
  std::set<std::string_view> seen;
  static const std::regex code_form(R"([a-z_]+(\.[a-z0-9_]+)?)");
  for (const Message& m : message_catalog()) {
    EXPECT_TRUE(seen.insert(m.code).second) << "twice: " << m.code;
    EXPECT_TRUE(std::regex_match(std::string(m.code), code_form)) << m.code;
    EXPECT_FALSE(m.zh.empty()) << m.code;
    EXPECT_FALSE(m.en.empty()) << m.code;
    EXPECT_EQ(slots(m.zh), slots(m.en)) << m.code;
    EXPECT_EQ(find_message(m.code), &m);
  }
  EXPECT_EQ(find_message("no.such_code"), nullptr);
}

// A dotted text of a catalog family ("risk.bad_input", "file.read_failed")
// anywhere in the sources must be a code of the catalog: a mistyped code in
// a layer below the catalog (the engine, the JSON reader) would otherwise
// reach the page as a code it cannot look up.
TEST(MessageCatalog, EveryCodeTheSourcesNameIsInTheCatalog) {
  std::set<std::string> families;
  for (const Message& m : message_catalog())
    if (const auto dot = m.code.find('.'); dot != std::string_view::npos)
      families.emplace(m.code.substr(0, dot));
  const std::regex literal(R"re("([a-z_]+)\.([a-z0-9_]+)")re");
  int found = 0;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(std::string(TREVNA_SOURCE_DIR) + "/src")) {
    const auto ext = entry.path().extension();
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    for (auto it = std::sregex_iterator(s.begin(), s.end(), literal); it != std::sregex_iterator(); ++it) {
      if (!families.contains((*it)[1])) continue;
      ++found;
      EXPECT_NE(find_message((*it)[1].str() + "." + (*it)[2].str()), nullptr)
          << (*it)[0] << " in " << entry.path();
    }
  }
  EXPECT_GT(found, 20);  // the scan reads the sources
}

TEST(MessageCatalog, RenderingFillsLabelsListsAndNestedMessages) {
  // {label} is the form's label of "key"; a given label stays.
  EXPECT_EQ(message_text(msg::kRiskNegativeSd, {{"key", "actual_gen_hours"}}),
            "「首年发电小时数」的标准差不能为负");
  EXPECT_EQ(message_text(msg::kRiskNegativeSd, {{"key", "actual_gen_hours"}}, true),
            "The standard deviation of First-Year Generation Hours cannot be negative");
  EXPECT_EQ(message_text(msg::kRiskNegativeSd, {{"key", "x"}, {"label", "甲"}}), "「甲」的标准差不能为负");
  // A list is joined in each language's way.
  EXPECT_EQ(message_text(msg::kExportUnknownTable, {{"tables", {"甲", "乙"}}}), "未知表格：甲、乙");
  EXPECT_EQ(message_text(msg::kExportUnknownTable, {{"tables", {"a", "b"}}}, true), "Unknown tables: a, b");
  // A {code, args} argument is that message, in the same language.
  const Json args = {
      {"name", "甲"}, {"kind", "ValueError"}, {"cause", message_ref(msg::kRiskBadCorrelation)}};
  EXPECT_EQ(message_text(msg::kCasesRefused, args), "甲: ValueError: 相关系数须在 -1 与 1 之间");
  EXPECT_EQ(message_text(msg::kCasesRefused, args, true),
            "甲: ValueError: The correlation must lie between -1 and 1");
  // In Chinese the unit follows the range.
  EXPECT_EQ(message_text(msg::kOutOfRange,
                         {{"label", "税率"}, {"range", "0–100"}, {"unit", "%"}, {"value", "120"}}),
            "「税率」超出允许范围（0–100 %）：120");
  // An error made of a row carries the text, the code and the arguments.
  const InputError e = message_error("ValueError", msg::kRiskUnknownJob, {{"job", "j9"}});
  EXPECT_EQ(e.describe(), "ValueError: 没有这个风险分析任务：j9");
  EXPECT_EQ(e.code(), "risk.unknown_job");
  EXPECT_EQ(e.args(), (Json{{"job", "j9"}}));
}

// Names and units are data: a {label, label_en} argument is the name in the
// text's language, a unit descriptor its unit there, through a pack for a
// third language (its template and words keyed by the Chinese, else English).
TEST(MessageCatalog, NamesAndUnitsAreWrittenInTheTextsLanguage) {
  const Json args = {{"label", label_arg("项目总投资", "Total Investment")},
                     {"unit", unit_json(unit_of(unit::kMoney, "USD", 1000))}};
  EXPECT_EQ(message_text(msg::kDecisionHeadUnit, args), "项目总投资（千美元）");
  EXPECT_EQ(message_text(msg::kDecisionHeadUnit, args, true), "Total Investment (k USD)");
  const Json ru = {{"{label}（{unit}）", "{label}, {unit}"},
                   {"项目总投资", "Общие инвестиции"},
                   {"千{ccy}", "тыс. {ccy}"}};
  EXPECT_EQ(message_text_in(msg::kDecisionHeadUnit, args, "ru", ru), "Общие инвестиции, тыс. USD");
  EXPECT_EQ(message_text_in(msg::kDecisionHeadUnit, args, "es", Json::object()), "Total Investment (k USD)");
  EXPECT_EQ(message_text_in(msg::kDecisionHeadUnit, args, "zh-TW", Json::object()), "项目总投资（千美元）");
  // A descriptor the catalog does not know writes nothing.
  EXPECT_EQ(message_text(msg::kDecisionEpcPrice, {{"price", "0.41"}, {"unit", {{"unit", "no-such"}}}}, true),
            "EPC price 0.41 ");
}

}  // namespace
}  // namespace trevna::schema
