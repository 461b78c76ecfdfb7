#include "export/export_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/languages.h"

namespace trevna::xport {
namespace {

TEST(ExportNames, DefaultFileNameNamesTablesAndVariant) {
  struct Case {
    std::vector<std::string> tables;
    std::string lang;
    std::vector<std::string> codes;
    std::string expected;
  };
  // Naming every table must give the same "All_Tables" as an empty list. A table listed twice
  // still counts as one and keeps its own name, while two different tables become
  // "Selected_Tables".
  std::vector<std::string> all(ALL_SHEETS.begin(), ALL_SHEETS.end());
  const Case cases[] = {
      {{"核心指标"}, "bi", {}, "Trevna_Financial_Model_Key_Metrics_20261015_Bilingual.xlsx"},
      {{"核心指标", "核心指标"}, "en", {}, "Trevna_Financial_Model_Key_Metrics_20261015_English.xlsx"},
      {{"核心指标", "损益表"},
       "zh-CN",
       {},
       "Trevna_Financial_Model_Selected_Tables_20261015_Simplified_Chinese.xlsx"},
      {all, "zh-TW", {}, "Trevna_Financial_Model_All_Tables_20261015_Traditional_Chinese.xlsx"},
      {{}, "pair", {"zh", "en"}, "Trevna_Financial_Model_All_Tables_20261015_zh_en.xlsx"},
      {{}, "pair", {}, "Trevna_Financial_Model_All_Tables_20261015_Bilingual.xlsx"},
      // A code cannot carry a path into the name.
      {{}, "pair", {"../../etc", "en"}, "Trevna_Financial_Model_All_Tables_20261015_etc_en.xlsx"},
  };
  // The date is passed in, so the expected names do not depend on the day the test runs.
  for (const auto& c : cases) EXPECT_EQ(default_file_name(c.tables, c.lang, c.codes, "20261015"), c.expected);
}

TEST(ExportNames, XlsxExtensionIsAddedOnlyWhenMissing) {
  // The check ignores case and keeps the existing spelling. Another extension is not replaced:
  // ".xls" gains ".xlsx" after it.
  EXPECT_EQ(with_xlsx_extension("/a/b"), "/a/b.xlsx");
  EXPECT_EQ(with_xlsx_extension("/a/b.XLSX"), "/a/b.XLSX");
  EXPECT_EQ(with_xlsx_extension("/a/b.xls"), "/a/b.xls.xlsx");
  EXPECT_EQ(with_xlsx_extension("x"), "x.xlsx");
}

}  // namespace
}  // namespace trevna::xport
