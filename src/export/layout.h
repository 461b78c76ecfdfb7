// Fitting a sheet to its content: column widths from the texts and figures of
// each column, row heights from the lines each cell needs at its width, so
// that a spreadsheet program shows every text whole.
#pragma once

#include <string_view>

#include "export/sheet.h"

namespace trevna::xport {

// Widths are in the spreadsheet's column units (the width of a digit of the
// default font, Calibri 11); heights in points.
inline constexpr double kDefaultColumnWidth = 8.43;
inline constexpr double kLineHeight = 15.0;      // one line of the default font
inline constexpr double kWideLineHeight = 16.0;  // one line holding Chinese, Japanese or Korean
// A column of width w holds a text w digits wide (the spreadsheet adds its own
// few pixels of margin); a little more keeps rounding from cutting a text.
inline constexpr double kCellPadding = 0.6;
inline constexpr double kMaxColumnWidth = 80.0;
// Texts wider than these wrap instead of widening their column further.
inline constexpr double kTextFitWidth = 48.0;
inline constexpr double kHeaderFitWidth = 20.0;

// The width of one line of text; East Asian wide characters count two units.
double text_width(std::string_view line, bool bold = false);
// The width of the widest word of a text: what a cell must hold so that no
// word is broken inside (a wide character is a word of its own).
double widest_word(std::string_view text, bool bold = false);
// How many lines a text takes in a cell whose text area is `width` wide: a new
// line at every line break, otherwise wrapping at blanks; wide characters may
// break anywhere; a word wider than the cell is broken where it must be.
int line_count(std::string_view text, double width, bool bold = false);

// Widens each column, from the width the sheet gives it (the minimum), to fit
// its figures whole and its texts up to kTextFitWidth (headers
// kHeaderFitWidth) with every word whole; longer texts wrap. A text alone in
// its row (a footer, a note) that its column cannot hold is merged across the
// sheet's columns instead. Each row then gets the height of its tallest cell.
void fit_layout(SheetModel& sheet);

}  // namespace trevna::xport
