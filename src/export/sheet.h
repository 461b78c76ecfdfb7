// A worksheet held in memory: typed cells with their styles, merges, column
// widths, row heights and a frozen pane. Sheets are built here first and
// written out in one step, so a failure while building leaves no file.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace trevna::xport {

inline constexpr std::uint32_t kNoColor = 0xFFFFFFFFu;

enum class HAlign : std::uint8_t { None, Left, Center, Right };
enum class VAlign : std::uint8_t { None, Top, Center };
// How a figure is shown: Integer "#,##0", Decimal "#,##0.00", Fixed
// "#,##0" with `decimals` decimals ("#,##0.0000" for 4), Plain the same
// without thousands separators ("0.0"), Percent the fraction times 100 with
// `decimals` decimals and "%" ("0.00%" for 2).
enum class NumberFormat : std::uint8_t { None, Integer, Decimal, Fixed, Plain, Percent };

struct Style {
  std::uint32_t fill = kNoColor;  // solid fill, RGB
  std::uint32_t font_color = kNoColor;
  bool bold = false;
  bool italic = false;
  bool wrap = false;
  bool border = false;  // thin grid line on all four sides
  HAlign h = HAlign::None;
  VAlign v = VAlign::None;
  NumberFormat number = NumberFormat::None;
  std::uint8_t decimals = 2;  // of Fixed and Percent
  bool operator==(const Style&) const = default;
};

// The workbook's styles.
namespace styles {
inline constexpr std::uint32_t kGridColor = 0xDCE3EC;
Style header();   // fill 16324F, white bold, centred both ways, wrapped
Style section();  // fill F0F4F8, bold 06141C
Style banner();   // fill E8F4EE, bold 042010
Style title();    // bold 16324F
Style footer();   // italic 6B7C8F
inline constexpr std::uint32_t kBandFill = 0xF7FAFC;
inline constexpr std::uint32_t kSectionFill = 0xF0F4F8;
inline constexpr std::uint32_t kSectionTitleFill = 0xE8EEF5;
}  // namespace styles

// Empty, an integer, a real number, a boolean or a text.
using CellValue = std::variant<std::monostate, std::int64_t, double, bool, std::string>;

struct Cell {
  CellValue value;
  Style style;
};

// Zero-based, inclusive.
struct Merge {
  int first_row, first_col, last_row, last_col;
};

struct SheetModel {
  std::string name;
  std::vector<std::vector<Cell>> rows;  // rows[row][col], zero-based
  std::vector<Merge> merges;
  std::map<int, double> widths;               // column -> width in characters
  std::map<int, double> heights;              // row -> height in points
  std::optional<std::pair<int, int>> freeze;  // first unfrozen (row, col)
  bool banding = false;

  Cell& at(int row, int col);
  void put(int row, int col, CellValue value, const Style& style = {});
  // Merges a range and gives every cell of it the style of its first cell.
  void merge(int first_row, int first_col, int last_row, int last_col);
  int row_count() const { return static_cast<int>(rows.size()); }
};

// A style showing figures as `format` with `decimals` decimals.
Style number_style(NumberFormat format, int decimals, Style base = {});
// The spreadsheet's format code of a style ("#,##0.0000", "0.00%"), empty for none.
std::string number_format_code(const Style& style);
// A figure as the spreadsheet shows it in that style (for measuring).
std::string shown_number(double x, const Style& style);

// The last touch every sheet gets: texts that begin with "=" become "＝" and
// the text without its leading "=" (no cell may read as a formula); every
// cell that holds a value, and every merged cell, gets the grid line; integers
// without a format of their own get "#,##0", reals "#,##0.00"; on banded
// sheets the numeric cells of rows 3, 5, 7, … get the band fill; then the
// columns and rows are fitted to their content (fit_layout, layout.h).
void finish_sheet(SheetModel& sheet);

// "=x" -> "＝x", "==x" -> "＝x"; other texts unchanged.
std::string guard_formula(std::string text);

}  // namespace trevna::xport
