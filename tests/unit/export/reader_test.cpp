/*
 * Checks the workbook reader against small files written directly with libxlsxwriter, so a fault
 * in the export cannot hide one in the reader. One test reads back each kind of cell, another
 * expects an InputError for files that cannot be opened as workbooks, and the last parses cell
 * references without any file.
 */
#include "export/reader.h"

#include <gtest/gtest.h>
#include <xlsxwriter.h>

#include <fstream>

#include "base/errors.h"
#include "support/temp_dir.h"
#include "unit/export/sample_run.h"

namespace trevna::xport {
namespace {

using trevna::testing::TempDir;

TEST(WorkbookReader, ReadsNamesValuesAndFormulaCells) {
  TempDir dir;
  const auto path = dir / "mixed.xlsx";
  // libxlsxwriter counts rows and columns from 0 while the reader uses A1 references: row 3,
  // column 2 written here is read as C4.
  lxw_workbook* wb = workbook_new(path.c_str());
  lxw_worksheet* first = workbook_add_worksheet(wb, "第一");
  worksheet_write_string(first, 0, 0, "文本", nullptr);
  worksheet_write_number(first, 1, 1, 2.5, nullptr);
  worksheet_write_boolean(first, 2, 0, 1, nullptr);
  lxw_worksheet* second = workbook_add_worksheet(wb, "Second");
  worksheet_write_formula(second, 3, 2, "=1+2", nullptr);
  // The same text stands on both sheets, so the two cells must resolve to one string when the file
  // shares its strings.
  worksheet_write_string(second, 0, 0, "文本", nullptr);
  // Closing is what writes the file; nothing can be read before it.
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);

  const ReadWorkbook book = read_workbook(path);
  ASSERT_EQ(book.sheet_names(), (std::vector<std::string>{"第一", "Second"}));
  const ReadSheet& a = book.sheets[0];
  EXPECT_EQ(a.cell("A1")->type, ReadCell::Type::Text);
  EXPECT_EQ(a.cell("A1")->text, "文本");
  EXPECT_EQ(a.cell("B2")->number, 2.5);
  EXPECT_EQ(a.cell("A3")->type, ReadCell::Type::Boolean);
  // A cell that was never written is a null pointer, not an empty cell.
  EXPECT_EQ(a.cell("C9"), nullptr);
  EXPECT_EQ(a.used_rows(), 3);
  EXPECT_FALSE(a.has_formula());
  const ReadSheet& b = *book.sheet("Second");
  EXPECT_TRUE(b.has_formula());
  // The formula comes back without its leading "=".
  EXPECT_EQ(b.cell("C4")->formula, "1+2");
  EXPECT_EQ(b.cell("A1")->text, "文本");
  EXPECT_EQ(b.used_rows(), 4);
}

TEST(WorkbookReader, RefusesFilesThatAreNoWorkbook) {
  TempDir dir;
  { std::ofstream(dir / "plain.xlsx") << "not a zip archive"; }
  // Caught by hand because the error's kind is checked as well as its type.
  try {
    read_workbook(dir / "plain.xlsx");
    FAIL() << "no error";
  } catch (const InputError& e) {
    EXPECT_EQ(e.kind(), "OSError");
  }
  EXPECT_THROW(read_workbook(dir / "missing.xlsx"), InputError);
}

TEST(WorkbookReader, ParsesCellReferences) {
  using Ref = std::optional<std::pair<int, int>>;
  // The pair is row, then column, both from 1. Letters count in base 26: AB is 1 × 26 + 2 = 28,
  // and XFD is 24 × 676 + 6 × 26 + 4 = 16384.
  EXPECT_EQ(parse_cell_ref("A1"), Ref({1, 1}));
  EXPECT_EQ(parse_cell_ref("AB12"), Ref({12, 28}));
  EXPECT_EQ(parse_cell_ref("XFD1048576"), Ref({1048576, 16384}));
  for (const char* bad : {"", "A", "1", "a1", "A0", "A1B", "ABCD1"})
    EXPECT_EQ(parse_cell_ref(bad), std::nullopt) << bad;
}

}  // namespace
}  // namespace trevna::xport
