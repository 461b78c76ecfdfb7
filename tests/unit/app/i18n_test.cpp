/*
 * Checks how a language code leads to a table of translations. The fixture writes JSON packs into
 * a temporary assets directory, and the tests read them through Api::i18n, which also reports the
 * language used, and through i18n_dict, which gives the table alone. Chinese and codes without a
 * usable pack both get an empty table, but only the latter are marked as fallback.
 */
#include "app/i18n.h"

#include "unit/app/app_testing.h"

namespace trevna::app::testing {
namespace {

class LanguagePacks : public ::testing::Test {
 protected:
  TempDir assets;
  Api api{assets.path()};
  void pack(std::string_view code, std::string_view text) {
    write_file(assets.path() / "web" / "i18n" / (std::string(code) + ".json"), text);
  }
};

TEST_F(LanguagePacks, ChineseNeedsNoPack) {
  for (std::string_view lang : {"zh", "", " ZH "})
    EXPECT_EQ(api.i18n(lang), (Json{{"ok", true}, {"lang", "zh"}, {"table", Json::object()}})) << lang;
}

TEST_F(LanguagePacks, CodeIsTrimmedAndLowerCased) {
  pack("ru", R"({"年":"год"})");
  pack("zh-tw", R"({"年":"年度"})");
  EXPECT_EQ(api.i18n(" RU "), (Json{{"ok", true}, {"lang", "ru"}, {"table", {{"年", "год"}}}}));
  EXPECT_EQ(api.i18n("zh-TW")["lang"], "zh-tw");
  // The unit map asks for zh-TW as written and finds the same pack.
  EXPECT_EQ(i18n_dict(assets.path(), "zh-TW"), (Json{{"年", "年度"}}));
}

TEST_F(LanguagePacks, MissingUnreadableAndUnsafeCodesFallBack) {
  pack("ja", "{broken");
  pack("ar", "[1]");
  // These lie outside web/i18n, where "../secret" and "../../secret" would lead if the code were
  // joined to the path as it stands.
  write_file(assets.path() / "web" / "secret.json", R"({"k":"v"})");
  write_file(assets.path() / "secret.json", R"({"k":"v"})");
  const Json fallback = {{"ok", true}, {"lang", "zh"}, {"table", Json::object()}, {"fallback", true}};
  for (std::string_view lang : {"xx", "ja", "ar", "../secret", "..\\secret", "../../secret", "..", "a/b"}) {
    EXPECT_EQ(api.i18n(lang), fallback) << lang;
    EXPECT_EQ(i18n_dict(assets.path(), lang), Json::object()) << lang;
  }
}

}  // namespace
}  // namespace trevna::app::testing
