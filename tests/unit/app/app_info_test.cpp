/*
 * Checks how the program's name, build stamp and asset folder are worked out, from the plain text
 * rule for names up to the values Api reports. The tests that use the disk change it between
 * calls, so a result kept from an earlier call would fail.
 */
#include "app/app_info.h"

#include "unit/app/app_testing.h"

namespace trevna::app::testing {
namespace {

TEST(AppName, VersionTagGoesBeforeTheFullWidthBracket) {
  struct Case {
    std::string_view base, name;
  };
  // Spaces before the first full-width bracket are dropped, and a base that already holds the
  // version stays as it is. An ASCII bracket does not count, so the tag then goes at the end.
  const Case cases[] = {
      {"Trevna Financial Model（general）", "Trevna Financial Model v3.7.8（general）"},
      {"Vessik 模型   （海外版）", "Vessik 模型 v3.7.8（海外版）"},
      {"Vessik v3.7.8 Pro（海外版）", "Vessik v3.7.8 Pro（海外版）"},
      {"Vessik (export)", "Vessik (export) v3.7.8"},
      {"Vessik", "Vessik v3.7.8"},
      {"A（1）B（2）", "A v3.7.8（1）B（2）"},
  };
  for (const auto& c : cases) EXPECT_EQ(app_name_from_base(c.base), c.name) << c.base;
}

TEST(AppName, ReadFromTheAssetFolderWithDefaultForMissingOrBlankFile) {
  TempDir assets;
  EXPECT_EQ(read_app_name(assets.path()), "Trevna Financial Model v3.7.8（general）");
  write_file(assets.path() / "web" / "app_name.txt", " \n\t ");
  EXPECT_EQ(read_app_name(assets.path()), "Trevna Financial Model v3.7.8（general）");
  write_file(assets.path() / "web" / "app_name.txt", "\n  Vessik 财务模型（中亚）  \n");
  EXPECT_EQ(read_app_name(assets.path()), "Vessik 财务模型 v3.7.8（中亚）");
  EXPECT_EQ(Api(assets.path()).app_name(), "Vessik 财务模型 v3.7.8（中亚）");
}

TEST(BuildStamp, TrimmedAndReadAtEveryCall) {
  TempDir assets;
  // Built before the stamp file exists, so a stamp read once in the constructor would stay empty.
  Api api(assets.path());
  EXPECT_EQ(api.schema()["buildStamp"], "");
  write_file(assets.path() / "web" / "build_stamp.txt", "  2026-10-01 abc123\n");
  EXPECT_EQ(api.schema()["buildStamp"], "2026-10-01 abc123");
}

// Folders are added from the last choice to the first, so each new one must win over those already
// there.
TEST(AssetBase, WebBesideTheProgramThenSharedFolderThenSourceTree) {
  TempDir root;
  const auto bin = root.path() / "bin";
  std::filesystem::create_directories(bin);
  const std::filesystem::path source = TREVNA_SOURCE_DIR;
  EXPECT_EQ(asset_base_for(bin), std::filesystem::exists(source / "web") ? source : bin);
  std::filesystem::create_directories(root.path() / "share" / "trevna" / "web");
  EXPECT_EQ(asset_base_for(bin), root.path() / "share" / "trevna");
  std::filesystem::create_directories(bin / "web");
  EXPECT_EQ(asset_base_for(bin), bin);
}

}  // namespace
}  // namespace trevna::app::testing
