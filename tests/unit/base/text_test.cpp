/*
 * Checks the string helpers by exact result, including input that is not valid UTF-8, an empty
 * pattern and a NUL inside a name.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include <string>

namespace trevna::base {
namespace {

TEST(Trim, DropsUnicodeWhiteSpaceOnBothSidesOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"  a b  ", "a b"},
      {"\t\r\n x\v\f", "x"},
      {"\u3000一\u3000二\u3000", "一\u3000二"},
      {"\u00a0\u2009\u202f5%\u205f\u2028\u0085", "5%"},
      {"\x1c"
       "a"
       "\x1f",
       "a"},
      {"\u200b x", "\u200b x"},  // a zero-width space is not white space
      {"", ""},
      {" \u3000 ", ""},
      {"\xe2\x80", "\xe2\x80"},  // a cut-off sequence is left alone
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(trim(text), trimmed) << text;
}

TEST(ReplaceAll, ReadsFromTheLeftAndNeverInsideAReplacement) {
  EXPECT_EQ(replace_all("a&nbsp;b&nbsp;", "&nbsp;", " "), "a b ");
  // Inserted text is not searched again: three matches give six letters, where rescanning would
  // keep finding a new a.
  EXPECT_EQ(replace_all("aaa", "a", "aa"), "aaaaaa");
  // Matches do not overlap: those at positions 0 and 2 count, so the result has two letters, not
  // three.
  EXPECT_EQ(replace_all("aaaa", "aa", "b"), "bb");
  EXPECT_EQ(replace_all("abc", "", "x"), "abc");  // an empty pattern changes nothing
  EXPECT_EQ(replace_all("元/kWh", "元/", ""), "kWh");
  EXPECT_EQ(lower_ascii("ZH-tw Ä"), "zh-tw Ä");  // ASCII letters only
}

TEST(FileStem, NamesAFileInsideItsFolderOnly) {
  for (const char* good : {"en", "zh-TW", "my profile", "a.b"}) EXPECT_TRUE(is_file_stem(good)) << good;
  for (const char* bad : {"", ".", "..", "a/b", "a\\b", "c:x"}) EXPECT_FALSE(is_file_stem(bad)) << bad;
  // The explicit length keeps the NUL in the string; without it the literal would end after a.
  EXPECT_FALSE(is_file_stem(std::string("a\0b", 3)));
}

}  // namespace
}  // namespace trevna::base
