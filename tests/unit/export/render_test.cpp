// Renders an exported sheet with LibreOffice (headless, to PDF) and reads the
// page text back with pdftotext: a text that its cell cuts off shows only in
// part there, so every item name of the cost-of-capital steps must appear
// whole.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "export/workbook.h"
#include "support/temp_dir.h"
#include "unit/export/sample_run.h"
#include "unit/export/shell_command.h"

namespace trevna::xport {
namespace {

using testing::run;
using testing::SampleRun;
using testing::shell_quote;
using trevna::testing::TempDir;

TEST(RenderCheck, CostOfCapitalItemNamesShowWhole) {
  const SampleRun sample;
  TempDir dir;
  const auto book = dir / "wacc.xlsx";
  export_workbook(sample.run(), book, {"en", {"WACC计算表"}, {}, {}});
  // A profile of its own, so that a LibreOffice already running elsewhere is not used.
  const std::string profile = "file://" + (dir / "profile").string();
  auto [status, output] =
      run("soffice -env:UserInstallation=" + shell_quote(profile) + " --headless --convert-to pdf --outdir " +
          shell_quote(dir.path().string()) + " " + shell_quote(book.string()));
  ASSERT_EQ(status, 0) << output;
  auto [text_status, text] = run("pdftotext -layout " + shell_quote((dir / "wacc.pdf").string()) + " -");
  ASSERT_EQ(text_status, 0) << text;
  for (const char* name :
       {"Equity Share E/V", "Debt Share D/V", "Tax Rate Tc", "Unlevered Beta βu", "Risk-Free Rate Rf",
        "Equity Risk Premium ERP", "Country Risk Premium CRP", "Cost of Equity Re", "Cost of Debt Rd",
        "E/V × Re + D/V × Rd × (1 − Tc)", "Country Category Frontier (credit spread adder +2.00%)"})
    EXPECT_NE(text.find(name), std::string::npos) << name << " is cut:\n" << text;
}

}  // namespace
}  // namespace trevna::xport
