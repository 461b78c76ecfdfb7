// Request paths of the HTTP shell never reach outside the web folder.
#include "shell/web_files.h"

#include <gtest/gtest.h>

#include <fstream>

#include "shell_test_support.h"

namespace trevna::shell {
namespace {

// Builds a web folder holding files and symbolic links, with a file beside it that must stay out
// of reach, then passes a table of request paths to web_file and checks which file, if any, comes
// back. The second test checks that content_type picks the type from the extension.
TEST(WebFile, ServesFilesInsideTheFolderOnly) {
  TempDir temp;
  const auto root = temp.path() / "web";
  write_file(root / "index.html", "<p>");
  write_file(root / "js" / "api.js", "export {}");
  write_file(temp.path() / "secret.txt", "secret");
  std::filesystem::create_symlink(temp.path() / "secret.txt", root / "link.txt");
  std::filesystem::create_symlink(temp.path(), root / "up");
  std::filesystem::create_symlink(root / "index.html", root / "alias.html");

  struct Case {
    const char* request;
    const char* served;  // relative to root; nullptr: nothing
  };
  const Case cases[] = {
      {"/", "index.html"},         {"/index.html", "index.html"},
      {"/js/api.js", "js/api.js"}, {"/alias.html", "index.html"},  // a link that stays inside
      {"/../secret.txt", nullptr}, {"/js/../index.html", nullptr},
      {"/./index.html", nullptr},  {"//index.html", nullptr},
      {"/js/", nullptr},           {"/js", nullptr},        // a folder
      {"/missing.js", nullptr},    {"/link.txt", nullptr},  // a link that leads outside
      {"/up/secret.txt", nullptr}, {"/js\\..\\..\\secret.txt", nullptr},
      {"index.html", nullptr},     {"", nullptr},
  };
  for (const auto& c : cases) {
    const auto file = web_file(root, c.request);
    if (c.served == nullptr) {
      EXPECT_FALSE(file) << c.request;
    } else {
      // Stops the test here when nothing came back, because the next line dereferences the result.
      ASSERT_TRUE(file) << c.request;
      // Compares canonical paths, so /alias.html has to come back as index.html, the link's
      // target, and not as the link itself.
      EXPECT_EQ(*file, std::filesystem::canonical(root / c.served)) << c.request;
    }
  }
  // The length 16 counts the 11 characters of /index.html, the zero byte and the 4 of .png.
  // Without it the view would end at the zero byte and ask for /index.html, which is served.
  EXPECT_FALSE(web_file(root, std::string_view("/index.html\0.png", 16)));
  EXPECT_FALSE(web_file(temp.path() / "missing", "/index.html"));
}

TEST(WebFile, ContentTypeFollowsTheExtension) {
  EXPECT_EQ(content_type("a/index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type("app.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type("i18n/en.json"), "application/json; charset=utf-8");
  EXPECT_EQ(content_type("app.css"), "text/css; charset=utf-8");
  EXPECT_EQ(content_type("README"), "application/octet-stream");
}

}  // namespace
}  // namespace trevna::shell
