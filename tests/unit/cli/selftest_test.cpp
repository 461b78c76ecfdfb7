// The self-check: the whole chain on the source tree, and a page file missing.
#include "cli/selftest.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/api.h"
#include "unit/app/app_testing.h"

namespace trevna::cli {
namespace {

using app::Api;
using app::testing::default_request;
using app::testing::source_dir;
using app::testing::TempDir;
using app::testing::write_file;

TEST(SelfTest, PassesOnTheSourceTreeAndNamesAMissingPageFile) {
  std::ostringstream out, err;
  ASSERT_EQ(selftest(source_dir(), out, err), 0) << err.str();
  EXPECT_EQ(
      out.str(), "SELFTEST OK IRR=" + [] {
        // A second Api computes the expected figure from the same directory and default request,
        // so the summary line is held to the card's own text, and a change in the model needs no
        // edit here.
        Api api(source_dir());
        const Json payload = api.compute(default_request(api));
        for (const auto& card : payload["cards"])
          if (card["key"] == "project_irr") return card["text"].get<std::string>();
        return std::string();
      }() + " rows=26 tables=16 cards=19\n");
  EXPECT_EQ(err.str(), "");

  TempDir assets;
  // The directory holds index.html and app.js but no app.css, so the refusal must name that file.
  // On failure the result is 1 and the only text goes to the error stream.
  write_file(assets.path() / "web" / "index.html", "<!doctype html>");
  write_file(assets.path() / "web" / "app.js", "");
  std::ostringstream out2, err2;
  EXPECT_EQ(selftest(assets.path(), out2, err2), 1);
  EXPECT_EQ(out2.str(), "");
  EXPECT_TRUE(err2.str().ends_with(": app.css\n")) << err2.str();
}

}  // namespace
}  // namespace trevna::cli
