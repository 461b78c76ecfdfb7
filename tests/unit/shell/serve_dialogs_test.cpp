// Dialogs of the browser mode: saves go to the proposed place, opens are refused.
#include "shell/serve_dialogs.h"

#include <gtest/gtest.h>

#include "base/errors.h"
#include "shell_test_support.h"

namespace trevna::shell {
namespace {

TEST(ServeDialogs, SaveAnswersTheProposedPlaceWithoutReplacingAFile) {
  TempDir temp;
  ServeDialogs dialogs;
  const std::vector<app::FileFilter> excel{{"Excel 工作簿 (*.xlsx)", {"*.xlsx"}}};
  EXPECT_EQ(dialogs.save_file(temp.path(), "Trevna_All_Tables.xlsx", excel),
            temp.path() / "Trevna_All_Tables.xlsx");

  write_file(temp.path() / "Trevna 测算项目.trevnamodel", "{}");
  write_file(temp.path() / "Trevna 测算项目 (2).trevnamodel", "{}");
  EXPECT_EQ(dialogs.save_file(temp.path(), "Trevna 测算项目.trevnamodel", {}),
            temp.path() / "Trevna 测算项目 (3).trevnamodel");
  // Only the name counts: a proposal cannot lead into another folder.
  EXPECT_EQ(dialogs.save_file(temp.path(), "../elsewhere/a.json", {}), temp.path() / "a.json");
}

// A control character in the proposed name is refused (a NUL would cut the
// name short: every numbered name the same file); when every numbered name
// up to " (999)" is taken the save fails with a message, it never loops.
TEST(ServeDialogs, SaveRefusesControlCharactersAndStopsAfterTheLastNumberedName) {
  TempDir temp;
  ServeDialogs dialogs;
  for (const std::string& name :
       {std::string("a\0.png", 6), std::string("a\n.png"), std::string("a\x7f.png")}) {
    try {
      dialogs.save_file(temp.path(), name, {});
      FAIL() << "accepted a control character";
    } catch (const InputError& e) {
      EXPECT_EQ(e.code(), "profile.name_control");
    }
  }
  write_file(temp.path() / "c.png", "x");
  for (int n = 2; n <= 999; ++n) write_file(temp.path() / ("c (" + std::to_string(n) + ").png"), "x");
  try {
    dialogs.save_file(temp.path(), "c.png", {});
    FAIL() << "found a free name";
  } catch (const InputError& e) {
    EXPECT_EQ(e.code(), "dialog.no_free_name");
    EXPECT_EQ(e.args()["tries"], 999);
    EXPECT_EQ(e.args()["name"], "c.png");
  }
  std::filesystem::remove(temp.path() / "c (517).png");
  EXPECT_EQ(dialogs.save_file(temp.path(), "c.png", {}), temp.path() / "c (517).png");
}

TEST(ServeDialogs, SaveFallsBackToHomeWhenTheFolderIsMissing) {
  TempDir temp;
  ScopedEnv home("HOME", temp.path().string());
  ServeDialogs dialogs;
  EXPECT_EQ(dialogs.save_file(temp.path() / "Desktop", "a.xlsx", {}), temp.path() / "a.xlsx");
}

TEST(ServeDialogs, OpenExplainsThatItNeedsTheWindow) {
  ServeDialogs dialogs;
  try {
    dialogs.open_file("/", {{"所有文件 (*.*)", {"*.*"}}});
    // Reached if open_file returns normally. An exception of another type is not caught below and
    // fails the test as well.
    FAIL() << "open_file answered";
  } catch (const InputError& e) {
    EXPECT_EQ(std::string(e.what()),
              "浏览器模式不能选择本机文件；请不带 --serve 启动 trevna，在窗口中打开项目文件");
  }
}

}  // namespace
}  // namespace trevna::shell
