/*
 * Writes in-memory sheets to an .xlsx file through libxlsxwriter. write_xlsx creates a temporary
 * file beside the target, has write_sheet fill one worksheet per model, closes the workbook to
 * save it, and renames the result over the target. Styles become library formats through a cache
 * that lasts for one workbook. Library error codes and null results are turned into exceptions,
 * and the cleanup in write_xlsx depends on that.
 */
#include "export/xlsx_write.h"

#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "base/errors.h"

namespace trevna::xport {
namespace {

[[noreturn]] void fail(const std::string& message) {
  throw InputError("OSError", message);
}

void check(lxw_error err, const char* what) {
  if (err != LXW_NO_ERROR) fail(std::string("工作簿写入失败（") + what + "）：" + lxw_strerror(err));
}

// Equal styles must hash alike, so only fields that take part in Style's equality belong here;
// collisions are settled by that equality. The flags take one bit each: bold with wrap gives 1 + 4
// = 5.
struct StyleHash {
  std::size_t operator()(const Style& s) const {
    std::size_t h = s.fill;
    h = h * 1000003u ^ s.font_color;
    h = h * 31u + (static_cast<std::size_t>(s.bold) | static_cast<std::size_t>(s.italic) << 1 |
                   static_cast<std::size_t>(s.wrap) << 2 | static_cast<std::size_t>(s.border) << 3);
    h = h * 31u + static_cast<std::size_t>(s.h) * 7u + static_cast<std::size_t>(s.v) * 3u +
        static_cast<std::size_t>(s.number) * 11u + s.decimals;
    return h;
  }
};

// One libxlsxwriter format per distinct style; the workbook owns them.
class Formats {
 public:
  explicit Formats(lxw_workbook* wb) : wb_(wb) {}
  lxw_format* get(const Style& s) {
    // A null format means the library's default, and write_cell also reads it as "nothing to draw"
    // for a cell without a value.
    if (s == Style{}) return nullptr;
    auto it = cache_.find(s);
    if (it != cache_.end()) return it->second;
    lxw_format* f = workbook_add_format(wb_);
    if (f == nullptr) fail("工作簿写入失败：无法创建单元格格式");
    if (s.fill != kNoColor) {
      // In a solid pattern the foreground colour is the one that fills the cell.
      format_set_pattern(f, LXW_PATTERN_SOLID);
      format_set_fg_color(f, s.fill);
    }
    if (s.font_color != kNoColor) format_set_font_color(f, s.font_color);
    if (s.bold) format_set_bold(f);
    if (s.italic) format_set_italic(f);
    if (s.wrap) format_set_text_wrap(f);
    if (s.border) {
      format_set_border(f, LXW_BORDER_THIN);
      format_set_border_color(f, styles::kGridColor);
    }
    switch (s.h) {
      case HAlign::Left:
        format_set_align(f, LXW_ALIGN_LEFT);
        break;
      case HAlign::Center:
        format_set_align(f, LXW_ALIGN_CENTER);
        break;
      case HAlign::Right:
        format_set_align(f, LXW_ALIGN_RIGHT);
        break;
      case HAlign::None:
        break;
    }
    // The library keeps vertical alignment apart from horizontal, so this second call does not
    // undo the first.
    switch (s.v) {
      case VAlign::Top:
        format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        break;
      case VAlign::Center:
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        break;
      case VAlign::None:
        break;
    }
    // Without a code the cell keeps the General number format.
    if (const std::string code = number_format_code(s); !code.empty()) format_set_num_format(f, code.c_str());
    cache_.emplace(s, f);
    return f;
  }

 private:
  lxw_workbook* wb_;
  std::unordered_map<Style, lxw_format*, StyleHash> cache_;
};

lxw_row_t row_of(int r) {
  return static_cast<lxw_row_t>(r);
}
lxw_col_t col_of(int c) {
  return static_cast<lxw_col_t>(c);
}

void write_cell(lxw_worksheet* ws, int r, int c, const Cell& cell, lxw_format* fmt) {
  const lxw_row_t row = row_of(r);
  const lxw_col_t col = col_of(c);
  lxw_error err = LXW_NO_ERROR;
  if (const auto* i = std::get_if<std::int64_t>(&cell.value)) {
    // Spreadsheet numbers are doubles, so integers are exact up to 9,007,199,254,740,992 in
    // magnitude.
    err = worksheet_write_number(ws, row, col, static_cast<double>(*i), fmt);
  } else if (const auto* d = std::get_if<double>(&cell.value)) {
    err = worksheet_write_number(ws, row, col, *d, fmt);
  } else if (const auto* b = std::get_if<bool>(&cell.value)) {
    err = worksheet_write_boolean(ws, row, col, *b ? 1 : 0, fmt);
  } else if (const auto* s = std::get_if<std::string>(&cell.value)) {
    err = s->empty() ? worksheet_write_blank(ws, row, col, fmt)
                     : worksheet_write_string(ws, row, col, s->c_str(), fmt);
  } else if (fmt != nullptr) {
    // A styled cell without a value is still written, or its fill and borders would be missing; an
    // unstyled one is left out of the file.
    err = worksheet_write_blank(ws, row, col, fmt);
  }
  check(err, "单元格");
}

// Printing: wide sheets print across the page, sheets that fit one page
// width at a readable size are scaled to it, and frozen header rows repeat on
// every printed page.
void print_setup(lxw_worksheet* ws, const SheetModel& sheet) {
  constexpr double kPortraitWidth = 100.0;  // column units a portrait page holds at full size
  constexpr double kFitWidth = 150.0;       // beyond this, scaling to one page width would be too small
  int columns = 0;
  // Rows may differ in length, so the longest one sets the number of columns.
  for (const auto& row : sheet.rows) columns = std::max(columns, static_cast<int>(row.size()));
  double total = 0.0;
  for (int c = 0; c < columns; ++c) {
    auto it = sheet.widths.find(c);
    // 8.43 is the spreadsheet's default column width. Twelve such columns total 101.16 and print
    // landscape, scaled to one page width; eighteen total 151.74 and print landscape at full size.
    total += it == sheet.widths.end() ? 8.43 : it->second;
  }
  if (total > kPortraitWidth) worksheet_set_landscape(ws);
  // One page across; the 0 lets the sheet run to as many pages down as it needs.
  if (total <= kFitWidth) worksheet_fit_to_pages(ws, 1, 0);
  // The freeze position counts rows while the repeat range is inclusive and starts at zero: two
  // frozen rows repeat rows 0 to 1. With none frozen the end would be -1, hence the test.
  if (sheet.freeze && sheet.freeze->first > 0)
    check(worksheet_repeat_rows(ws, 0, row_of(sheet.freeze->first - 1)), "打印标题行");
}

void write_sheet(lxw_workbook* wb, Formats& formats, const SheetModel& sheet) {
  lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.name.c_str());
  if (ws == nullptr) fail("工作簿写入失败：无法添加工作表 " + sheet.name);
  worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);
  for (const auto& [col, width] : sheet.widths)
    check(worksheet_set_column(ws, col_of(col), col_of(col), width, nullptr), "列宽");
  for (const auto& [row, height] : sheet.heights)
    check(worksheet_set_row(ws, row_of(row), height, nullptr), "行高");
  if (sheet.freeze) worksheet_freeze_panes(ws, row_of(sheet.freeze->first), col_of(sheet.freeze->second));
  print_setup(ws, sheet);

  // Cells inside a merged range, other than its first, are written by the merge.
  std::vector<std::vector<bool>> covered(sheet.rows.size());
  for (std::size_t r = 0; r < sheet.rows.size(); ++r) covered[r].assign(sheet.rows[r].size(), false);
  for (const auto& m : sheet.merges) {
    // The indexing is unchecked: a merge must start on an existing cell, and its last row must
    // exist too. Its columns may run past the end of a row, which the size test below allows for.
    const Cell& first =
        sheet.rows[static_cast<std::size_t>(m.first_row)][static_cast<std::size_t>(m.first_col)];
    // The merge writes an empty text first; the loop further down then overwrites the first cell
    // with its real value and type. The merges therefore have to come before the cells.
    check(worksheet_merge_range(ws, row_of(m.first_row), col_of(m.first_col), row_of(m.last_row),
                                col_of(m.last_col), "", formats.get(first.style)),
          "合并单元格");
    for (int r = m.first_row; r <= m.last_row; ++r)
      for (int c = m.first_col; c <= m.last_col; ++c)
        if ((r != m.first_row || c != m.first_col) &&
            static_cast<std::size_t>(c) < covered[static_cast<std::size_t>(r)].size())
          covered[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = true;
  }
  for (std::size_t r = 0; r < sheet.rows.size(); ++r)
    for (std::size_t c = 0; c < sheet.rows[r].size(); ++c) {
      // Writing a covered cell would replace the formatted blank that the merge put there.
      if (covered[r][c]) continue;
      const Cell& cell = sheet.rows[r][c];
      write_cell(ws, static_cast<int>(r), static_cast<int>(c), cell, formats.get(cell.style));
    }
}

// A new, empty, uniquely named file beside `target`; its path. The name is
// ".<name>.xlsx.XXXXXX" (".xlsx" added for a target of another extension), the
// form the start-up sweep knows as a workbook being written.
std::filesystem::path make_temp_beside(const std::filesystem::path& target) {
  // The temporary file shares the target's folder so that the final rename stays within one file
  // system. A bare "out.xlsx" has no parent path and uses the current folder.
  std::filesystem::path dir = target.parent_path();
  if (dir.empty()) dir = ".";
  std::string name(1, '.');
  name += target.filename().string();
  // Both "report" and "report.xlsx" give ".report.xlsx.XXXXXX".
  if (!name.ends_with(".xlsx")) name += ".xlsx";
  std::string pattern = (dir / (name + ".XXXXXX")).string();
  // mkstemp replaces the X's in place, so it needs a writable buffer ending in a null character.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // mkstemp opens the file readable by its owner alone, so the mode is widened through the
  // descriptor. That is then closed, as the library opens the file by name.
  const int fd = ::mkstemp(buf.data());
  if (fd < 0) fail("无法写入文件：" + target.string() + "：" + std::generic_category().message(errno));
  ::fchmod(fd, 0644);
  ::close(fd);
  return std::filesystem::path(buf.data());
}

}  // namespace

void write_xlsx(std::span<const SheetModel> sheets, const std::filesystem::path& path) {
  // Stays outside the try block: if this fails, there is no temporary file to remove.
  const std::filesystem::path temp = make_temp_beside(path);
  try {
    lxw_workbook* wb = workbook_new(temp.c_str());
    if (wb == nullptr) fail("无法创建工作簿：" + path.string());
    try {
      Formats formats(wb);
      for (const auto& sheet : sheets) write_sheet(wb, formats, sheet);
    } catch (...) {
      // Closing is what frees the workbook. It may also write the file, which the outer handler
      // then removes; its result is ignored so that the first error is the one reported.
      workbook_close(wb);
      throw;
    }
    // Placed after the inner try because workbook_close frees the workbook even when saving fails;
    // inside it, a failed save would close the workbook twice.
    check(workbook_close(wb), "保存");
    // The permissions of the file it replaces: a read-only workbook stays
    // read-only; a new workbook is readable by all and writable by its owner.
    if (struct stat st{}; ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
      ::chmod(temp.c_str(), st.st_mode & 07777);
    std::error_code ec;
    // Replaces an existing target in one step, so readers see either the old workbook or the
    // complete new one.
    std::filesystem::rename(temp, path, ec);
    if (ec) fail("无法写入文件：" + path.string() + "：" + ec.message());
  } catch (...) {
    std::error_code ignored;
    // The error-code form does not throw, so a failed removal cannot hide the original exception.
    std::filesystem::remove(temp, ignored);
    throw;
  }
}

}  // namespace trevna::xport
