// Parsers of the three market-data sources and the table-cell rules they share.
#include "wacc/parsers.h"

#include <gtest/gtest.h>

#include "unit/wacc/fixture_file.h"
#include "wacc/html_table.h"

namespace trevna::wacc {
namespace {

using testing::fixture;

TEST(ParseFred, TakesTheLatestObservationOfEitherFormat) {
  auto current = parse_fred(fixture("fredgraph_DGS10_current_format.csv"));
  ASSERT_TRUE(current);
  EXPECT_DOUBLE_EQ(current->rate, 0.043);
  EXPECT_EQ(current->date, "2026-04-13");

  auto legacy = parse_fred(fixture("fredgraph_DGS10_legacy_format.csv"));
  ASSERT_TRUE(legacy);
  EXPECT_DOUBLE_EQ(legacy->rate, 0.0415);
  EXPECT_EQ(legacy->date, "2024-02-08");
}

TEST(ParseFred, SkipsMissingDaysFromTheEnd) {
  auto dot = parse_fred("DATE,DGS10\n2024-05-01,4.12\n2024-05-02,.\n");
  ASSERT_TRUE(dot);
  EXPECT_DOUBLE_EQ(dot->rate, 0.0412);
  EXPECT_EQ(dot->date, "2024-05-01");

  auto empty = parse_fred("observation_date,DGS10\r\n2026-01-01,3.90\r\n2026-01-02,\r\n\r\n");
  ASSERT_TRUE(empty);
  EXPECT_DOUBLE_EQ(empty->rate, 0.039);
  EXPECT_EQ(empty->date, "2026-01-01");
}

TEST(ParseFred, GivesNothingWithoutAnObservation) {
  for (const char* text : {"", "observation_date,DGS10\n", "DATE,DGS10\n2024-05-02,.\n", "no commas\nat all",
                           "2024-05-01,4.12\n"}) {
    EXPECT_FALSE(parse_fred(text)) << text;
  }
}

TEST(Cells, DecodeCollapseAndDropTags) {
  const std::string row =
      "<td class=a>C&ocirc;te d&#39;Ivoire</td><TD>B<span>3</span></TD><td>a&nbsp;&nbsp;b\n  c</td>"
      "<th>header</th><td> 5 &lt; 6 &amp;&#x4E2D; </td><td>x < y</td><td>&bogus; &amp</td>";
  const std::vector<std::string> expected = {"Côte d'Ivoire", "B3",    "a b c",
                                             "5 < 6 &中",     "x < y", "&bogus; &amp"};
  EXPECT_EQ(row_cells(row), expected);
}

TEST(Cells, IgnoreElementsThatOnlyStartWithTheTagName) {
  EXPECT_EQ(row_cells("<tdx>no</tdx><td>yes</td>"), std::vector<std::string>{"yes"});
  EXPECT_EQ(table_rows("<track>x</track><tr>a</tr><TR\n class=b>c</tR>").size(), 2u);
}

TEST(Number, AcceptsPercentAndSeparatorsOnlyWhereAllowed) {
  EXPECT_EQ(cell_number(" 6.37% "), 6.37);
  EXPECT_EQ(cell_number("1,000.50%"), 1000.5);
  EXPECT_EQ(cell_number("-2"), -2.0);
  for (const char* bad : {"NA", "", "%", "inf", "nan", "1e999", "0x10", "6.37 %x"})
    EXPECT_FALSE(cell_number(bad)) << bad;
  EXPECT_EQ(plain_number("0.55"), 0.55);
  EXPECT_FALSE(plain_number("1,207"));
  EXPECT_FALSE(plain_number("0.55%"));
}

TEST(ParseCtryprem, ReadsTheRealPageMarkup) {
  Json countries = parse_ctryprem(fixture("ctryprem_excerpt_2026-01-05.html"));
  ASSERT_EQ(countries.size(), 3u);
  EXPECT_EQ(countries["Kenya"],
            (Json{{"rating", "Caa1"}, {"ds", 6.37}, {"crp", 9.71}, {"terp", 13.94}, {"tax", 30.0}}));
  EXPECT_EQ(countries["Korea"]["tax"], 26.4);
  EXPECT_EQ(countries["Korea, D.P.R."]["rating"], "NR");
}

TEST(ParseCtryprem, AppliesEveryRowRule) {
  Json countries = parse_ctryprem(fixture("ctryprem_rules.html"));
  std::vector<std::string> names;
  for (const auto& [name, _] : countries.items()) names.push_back(name);
  // Header row, an "NA" spread, a short row and th cells are skipped; the
  // second Kenya row replaces the first in its place.
  EXPECT_EQ(names, (std::vector<std::string>{"Argentina", "Côte d'Ivoire", "Bosnia and Herzegovina",
                                             "Eritrea", "Kenya"}));
  EXPECT_EQ(countries["Argentina"]["rating"], "Caa1");
  EXPECT_EQ(countries["Bosnia and Herzegovina"]["rating"], "B3");
  EXPECT_EQ(countries["Bosnia and Herzegovina"]["tax"], 1000.5);
  EXPECT_TRUE(countries["Eritrea"]["terp"].is_null());
  EXPECT_TRUE(countries["Eritrea"]["tax"].is_null());
  EXPECT_EQ(countries["Kenya"]["rating"], "Caa2");
  EXPECT_EQ(countries["Kenya"]["ds"], 7.65);
}

TEST(ParseBetas, ReadsTheWholeTable) {
  Json sectors = parse_betas(fixture("betas_global_2026-01-05.html"));
  EXPECT_EQ(sectors.size(), 96u);
  EXPECT_EQ(sectors["Auto & Truck"], 1.04);
  EXPECT_EQ(sectors["Green & Renewable Energy"], 0.55);
  EXPECT_EQ(sectors["Total Market"], 0.75);
}

TEST(ParseBetas, AppliesEveryRowRule) {
  Json sectors = parse_betas(fixture("betas_rules.html"));
  // Skipped: the header, a thousands separator in the number of firms, a
  // one-letter name, an "NA" count, a beta with "%", a short row.
  EXPECT_EQ(sectors,
            (Json{{"Auto & Truck", 1.04}, {"Green & Renewable Energy", 0.55}, {"Utility (General)", 0.32}}));
}

TEST(Parsers, ToleratePagesWithoutTables) {
  for (const char* text : {"", "<tr><td>", "<tr><td>a</td>", "<<<>>>&&&;", "<tr></tr><td></td></tr>"}) {
    EXPECT_TRUE(parse_ctryprem(text).empty()) << text;
    EXPECT_TRUE(parse_betas(text).empty()) << text;
  }
}

// A page is kept as it is only when it is well-formed UTF-8; anything else,
// malformed sequences of every kind included, is read byte by byte as ISO-8859-1.
TEST(PageText, KeepsWellFormedUtf8AndReadsEverythingElseAsLatin1) {
  const struct {
    std::string_view bytes;
    bool kept;
  } cases[] = {
      {"plain ASCII", true},
      {"C\xC3\xB4te d'Ivoire", true},           // U+00F4
      {"\xE4\xB8\xAD \xF0\x9F\x98\x80", true},  // U+4E2D, U+1F600
      {"C\xF4te d'Ivoire", false},              // a Latin-1 byte
      {"\xC0\xAF", false},                      // overlong
      {"\xE0\x80\xAF", false},                  // overlong, three bytes
      {"\xED\xA0\x80", false},                  // a surrogate
      {"\xF4\x90\x80\x80", false},              // past U+10FFFF
      {"\xE4\xB8", false},                      // cut short
      {"\x80", false},                          // a lone continuation byte
  };
  for (const auto& c : cases)
    EXPECT_EQ(page_text(c.bytes), c.kept ? std::string(c.bytes) : latin1_to_utf8(c.bytes)) << c.bytes;
  EXPECT_EQ(page_text("C\xF4te"), "C\xC3\xB4te");
}

}  // namespace
}  // namespace trevna::wacc
