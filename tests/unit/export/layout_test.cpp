#include "export/layout.h"

#include <gtest/gtest.h>

namespace trevna::xport {
namespace {

TEST(Layout, WideCharactersCountTwiceADigit) {
  EXPECT_DOUBLE_EQ(text_width("00"), 2.0);
  EXPECT_DOUBLE_EQ(text_width("中文"), 4.0);
  EXPECT_DOUBLE_EQ(text_width("（）"), 4.0);  // fullwidth punctuation
  EXPECT_LT(text_width("iiii"), text_width("MMMM"));
  EXPECT_GT(text_width("Revenue", true), text_width("Revenue"));
}

TEST(Layout, LinesBreakAtBlanksAndNeverInsideAWord) {
  struct Case {
    std::string text;
    double width;
    int lines;
  };
  const Case cases[] = {
      {"Depreciation (k)", 20, 1},
      {"Depreciation (k)", 12, 2},              // "(k)" moves to the second line, the word stays whole
      {"保障收入\nGuaranteed Revenue", 20, 2},  // a line break always starts a line
      {"保障收入\nGuaranteed Revenue", 12, 3},
      {"一二三四五六", 6.5, 2},  // Chinese breaks between characters
      {"", 10, 1},
      {"Supercalifragilistic", 5, 3},  // wider than the cell: broken where it must be
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text + " at " + std::to_string(c.width));
    EXPECT_EQ(line_count(c.text, c.width), c.lines);
  }
  EXPECT_DOUBLE_EQ(widest_word("Risk-Free Rate Rf"), text_width("Risk-Free"));
  EXPECT_DOUBLE_EQ(widest_word("无风险利率 Risk"), text_width("Risk"));  // one wide character is 2
}

TEST(Layout, ColumnsWidenToTheirContentAndRowsGrowToTheirLines) {
  SheetModel s;
  s.put(0, 0, "项目\nItem", styles::header());
  s.put(0, 1, "数值\nValue", styles::header());
  s.put(0, 2, "Operating Cost Excluding Depreciation (k)", styles::header());
  s.heights[0] = 30.0;
  s.put(1, 0, "Equity Share E/V");
  s.put(1, 1, 1234567.891, number_style(NumberFormat::Fixed, 2));
  std::string long_text;
  for (int i = 0; i < 40; ++i) long_text += "word ";
  s.put(1, 2, long_text);
  s.put(3, 0, "A note far longer than the first column, which the columns beside it can show in full lines");
  s.widths = {{0, 6}, {1, 12}, {2, 10}};
  fit_layout(s);

  EXPECT_GE(s.widths[0], text_width("Equity Share E/V") + kCellPadding);
  EXPECT_GE(s.widths[1], text_width("1,234,567.89") + kCellPadding);
  // A long text widens its column only so far and wraps; its row grows.
  EXPECT_LE(s.widths[2], kTextFitWidth + kCellPadding);
  EXPECT_TRUE(s.rows[1][2].style.wrap);
  EXPECT_GE(s.heights.at(1), 3 * kLineHeight);
  // A header wraps at blanks within its fitted width and its row holds every line.
  const int head_lines =
      line_count("Operating Cost Excluding Depreciation (k)", s.widths[2] - kCellPadding / 2, true);
  EXPECT_GE(s.heights.at(0), head_lines * kLineHeight);
  EXPECT_GE(s.heights.at(0), 30.0);
  // The lone note spreads over the sheet's columns instead of widening the first.
  ASSERT_FALSE(s.merges.empty());
  EXPECT_EQ(s.merges.back().first_row, 3);
  EXPECT_EQ(s.merges.back().last_col, 2);
  EXPECT_TRUE(s.rows[3][0].style.wrap);
  // Bilingual texts show their line break.
  EXPECT_TRUE(s.rows[0][0].style.wrap);
  EXPECT_EQ(s.heights.count(2), 0u);  // an empty row keeps the default height
}

}  // namespace
}  // namespace trevna::xport
