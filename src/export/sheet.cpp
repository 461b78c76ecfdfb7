/*
 * Builds sheets in memory and gives them their final look. Builders fill a SheetModel through put
 * and merge, both of which rest on at, the accessor that grows the grid on demand. finish_sheet
 * runs once the content is complete: it settles texts, formats and borders, and then has
 * fit_layout measure the result. number_format_code and shown_number describe the same formats,
 * one as a spreadsheet code and one as displayed text, and must be changed together.
 */
#include "export/sheet.h"

#include <algorithm>
#include <cmath>

#include "export/layout.h"
#include "schema/format.h"

namespace trevna::xport {

namespace styles {
Style header() {
  Style s;
  s.fill = 0x16324F;
  s.font_color = 0xFFFFFF;
  s.bold = true;
  s.h = HAlign::Center;
  s.v = VAlign::Center;
  s.wrap = true;
  return s;
}
Style section() {
  Style s;
  s.fill = kSectionFill;
  s.font_color = 0x06141C;
  s.bold = true;
  return s;
}
Style banner() {
  Style s;
  s.fill = 0xE8F4EE;
  s.font_color = 0x042010;
  s.bold = true;
  return s;
}
Style title() {
  Style s;
  s.font_color = 0x16324F;
  s.bold = true;
  return s;
}
Style footer() {
  Style s;
  s.font_color = 0x6B7C8F;
  s.italic = true;
  return s;
}
}  // namespace styles

// Grows the grid as needed, so a reference from an earlier call may dangle after the next one.
// Rows can differ in length, and indexes must not be negative.
Cell& SheetModel::at(int row, int col) {
  if (rows.size() <= static_cast<std::size_t>(row)) rows.resize(static_cast<std::size_t>(row) + 1);
  auto& cells = rows[static_cast<std::size_t>(row)];
  if (cells.size() <= static_cast<std::size_t>(col)) cells.resize(static_cast<std::size_t>(col) + 1);
  return cells[static_cast<std::size_t>(col)];
}

void SheetModel::put(int row, int col, CellValue value, const Style& style) {
  Cell& c = at(row, col);
  // Replaces value and style together; nothing of an earlier put to this cell remains.
  c.value = std::move(value);
  c.style = style;
}

void SheetModel::merge(int first_row, int first_col, int last_row, int last_col) {
  // A copy, not a reference, since at() below may move the cells. The first cell must have its
  // style before the merge.
  const Style style = at(first_row, first_col).style;
  for (int r = first_row; r <= last_row; ++r)
    for (int c = first_col; c <= last_col; ++c)
      if (r != first_row || c != first_col) at(r, c).style = style;
  merges.push_back({first_row, first_col, last_row, last_col});
}

Style number_style(NumberFormat format, int decimals, Style base) {
  base.number = format;
  base.decimals = static_cast<std::uint8_t>(std::clamp(decimals, 0, 10));
  return base;
}

std::string number_format_code(const Style& style) {
  // No decimals means no point either: Fixed gives "#,##0" and Percent "0%".
  const std::string places = style.decimals > 0 ? "." + std::string(style.decimals, '0') : std::string();
  switch (style.number) {
    case NumberFormat::Integer:
      return "#,##0";
    case NumberFormat::Decimal:
      return "#,##0.00";
    case NumberFormat::Fixed:
      return "#,##0" + places;
    case NumberFormat::Plain:
      return "0" + places;
    case NumberFormat::Percent:
      return "0" + places + "%";
    case NumberFormat::None:
      break;
  }
  return {};
}

std::string shown_number(double x, const Style& style) {
  if (!std::isfinite(x)) return schema::fmt_shortest(x);
  switch (style.number) {
    case NumberFormat::Integer:
      return schema::fmt_fixed(x, 0);
    case NumberFormat::Decimal:
      return schema::fmt_fixed(x, 2);
    case NumberFormat::Fixed:
      return schema::fmt_fixed(x, style.decimals);
    case NumberFormat::Plain:
      return schema::fmt_fixed(x, style.decimals, false);
    case NumberFormat::Percent:
      // The value is a fraction: 0.1165 with 2 decimals shows as "11.65%".
      return schema::fmt_fixed(x * 100.0, style.decimals, false) + "%";
    case NumberFormat::None:
      break;
  }
  return schema::fmt_general(x, 11);
}

std::string guard_formula(std::string text) {
  if (text.empty() || text.front() != '=') return text;
  // Skips the whole run of "="; a text of nothing else becomes a lone "＝".
  const std::size_t first = text.find_first_not_of('=');
  return "＝" + (first == std::string::npos ? std::string() : text.substr(first));
}

void finish_sheet(SheetModel& sheet) {
  for (std::size_t r = 0; r < sheet.rows.size(); ++r) {
    // r is zero-based, so r = 2 is the third row; the first two rows are left out of the banding.
    const bool band_row = sheet.banding && r >= 2 && r % 2 == 0;  // rows 3, 5, 7, ...
    for (auto& cell : sheet.rows[r]) {
      if (auto* text = std::get_if<std::string>(&cell.value)) *text = guard_formula(std::move(*text));
      if (!std::holds_alternative<std::monostate>(cell.value)) cell.style.border = true;
      const bool integer = std::holds_alternative<std::int64_t>(cell.value);
      const bool real = std::holds_alternative<double>(cell.value);
      if (integer && cell.style.number == NumberFormat::None) cell.style.number = NumberFormat::Integer;
      if (real && cell.style.number == NumberFormat::None) cell.style.number = NumberFormat::Decimal;
      // Texts, booleans and empty cells drop any number format they were given.
      if (!integer && !real) cell.style.number = NumberFormat::None;
      if (band_row && (integer || real)) cell.style.fill = styles::kBandFill;
    }
  }
  // Comes after the cell loop because a merged cell may be empty and so have missed its border
  // there.
  for (const auto& m : sheet.merges)
    for (int r = m.first_row; r <= m.last_row; ++r)
      for (int c = m.first_col; c <= m.last_col; ++c) sheet.at(r, c).style.border = true;
  // Last, since the widths depend on the guarded texts and the number formats set above.
  fit_layout(sheet);
}

}  // namespace trevna::xport
