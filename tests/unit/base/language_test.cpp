#include "base/language.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace trevna::base {
namespace {

// A language setting is the label the form keeps, an older label with the code
// in brackets, or a bare code; anything else falls back.
TEST(LanguageSetting, CodesOfLabelsBracketsAndBareCodes) {
  const std::pair<std::string, std::string> cases[] = {
      {"English 英语 (en)", "en"},
      {"  繁體中文 (zh-TW) ", "zh-TW"},
      {"\u3000ไทย 泰语 (th)\u00a0", "th"},
      {"无（单语言）", "none"},
      {"ru", "ru"},
      {"", "fallback"},
      {"   ", "fallback"},
      {"中文", "fallback"},
      {"无", "fallback"},
      {"Русский (ru)x", "fallback"},
      {"Русский (r1)", "fallback"},
      {"toolong", "fallback"},
      {"日本語（ja）", "ja"},
      {"Some language (xx)", "xx"},
  };
  for (const auto& [setting, code] : cases) EXPECT_EQ(language_code(setting, "fallback"), code) << setting;
}

// Every label of the language list reads back as its own code.
TEST(LanguageSetting, EveryListedLabelGivesItsCode) {
  for (const Language& language : INTERFACE_LANGUAGES)
    EXPECT_EQ(language_code(language.label, "?"), language.code) << language.label;
  EXPECT_EQ(language_code(NO_SECOND_LANGUAGE.label, "?"), "none");
}

}  // namespace
}  // namespace trevna::base
