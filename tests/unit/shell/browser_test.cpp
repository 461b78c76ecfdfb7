// --open hands the desktop a private page, never the token itself.
#include "shell/browser.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "shell_test_support.h"

namespace trevna::shell {
namespace {

// Checks how a URL with a token reaches the desktop's opener, with a temporary folder serving as
// the runtime folder. The first test puts its own xdg-open in front of PATH, lets it record its
// arguments, and compares them with the page and the folder that open_in_browser made. The second
// leaves no opener to be found and expects an exception and an empty folder.
TEST(OpenInBrowser, PassesOnlyAPrivatePageThatForwardsToTheUrl) {
  TempDir temp;
  const auto bin = temp.path() / "bin";
  const auto log = temp.path() / "xdg-open.log";
  // The script writes under a ".part" name and renames it, so the wait below sees the log only
  // once it is complete.
  write_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s' \"$*\" > \"" + log.string() + ".part\" && mv \"" +
                                   log.string() + ".part\" \"" + log.string() + "\"\n");
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  ScopedEnv path("PATH", bin.string() + ":" + std::getenv("PATH"));
  ScopedEnv runtime("XDG_RUNTIME_DIR", temp.path().string());

  const std::string url = "http://127.0.0.1:8123/#token=0123abcd";
  const auto folder = open_in_browser(url);
  for (int i = 0; i < 500 && !std::filesystem::exists(log); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));

  const std::string argument = read_file(log);
  EXPECT_EQ(argument, "file://" + (folder / "start.html").string());
  EXPECT_EQ(argument.find("0123abcd"), std::string::npos);
  EXPECT_EQ(folder.parent_path(), temp.path());
  EXPECT_NE(read_file(folder / "start.html").find("url=" + url + "\""), std::string::npos);
  struct stat info {};
  ASSERT_EQ(::stat((folder / "start.html").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(OpenInBrowser, ReportsAMissingOpenerAndLeavesNothingBehind) {
  TempDir temp;
  // This folder is never created, so the search finds no opener and the temporary folder starts
  // out empty for the last check.
  ScopedEnv path("PATH", (temp.path() / "empty").string());
  ScopedEnv runtime("XDG_RUNTIME_DIR", temp.path().string());
  EXPECT_THROW(open_in_browser("http://127.0.0.1:1/#token=x"), std::runtime_error);
  EXPECT_TRUE(std::filesystem::is_empty(temp.path()));
}

}  // namespace
}  // namespace trevna::shell
