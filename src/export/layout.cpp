#include "export/layout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "export/utf8.h"

namespace trevna::xport {
namespace {

// Advance widths of the printable ASCII characters (space to "~") in the
// default font (Calibri, metric-compatible with Carlito), in units of 1/2048
// em; a digit is 1038.
constexpr short kAsciiAdvance[95] = {
    463,  667,  821,  1020, 1038, 1464, 1397, 452,  621,  621,  1020, 1020, 511,  627,  517,  791,   // sp..
    1038, 1038, 1038, 1038, 1038, 1038, 1038, 1038, 1038, 1038, 548,  548,  1020, 1020, 1020, 949,   // 0..?
    1831, 1185, 1114, 1092, 1260, 1000, 941,  1292, 1276, 516,  653,  1064, 861,  1751, 1322, 1356,  // @..O
    1058, 1378, 1112, 941,  998,  1314, 1162, 1822, 1063, 998,  959,  628,  791,  628,  1020, 1020,  // P.._
    596,  981,  1076, 866,  1076, 1019, 625,  964,  1076, 470,  490,  931,  470,  1636, 1076, 1080,  // `..o
    1076, 1076, 714,  801,  686,  1076, 925,  1464, 887,  927,  809,  710,  940,  710,  1020,        // p..~
};
constexpr double kDigitAdvance = 1038.0;
constexpr double kBoldFactor = 1.03;  // Calibri Bold against Regular, lowercase

// East Asian wide and fullwidth characters (Han, kana, Hangul, CJK and
// fullwidth punctuation): shown about twice as wide as a digit.
bool is_wide(char32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) || (cp >= 0x3041 && cp <= 0xA4CF) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
         (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

double char_width(char32_t cp) {
  if (cp >= 0x20 && cp <= 0x7E) return kAsciiAdvance[cp - 0x20] / kDigitAdvance;
  if (is_wide(cp)) return 2.0;
  if (cp == 0x2014 || cp == 0x2026) return 1.75;  // em dash, ellipsis
  if (cp >= 0x0410 && cp <= 0x042F) return 1.15;  // Cyrillic capitals
  return 1.0;
}

bool is_blank(char32_t cp) {
  return cp == ' ' || cp == '\t' || cp == 0x3000 || cp == 0xA0;
}

// One line's pieces for wrapping: words, each wide character on its own, with
// whether a blank precedes it.
struct Piece {
  double width;
  bool after_blank;
};

std::vector<Piece> pieces_of(std::string_view line, double scale) {
  std::vector<Piece> out;
  bool blank = false;
  bool in_word = false;
  for (std::size_t i = 0; i < line.size();) {
    const Utf8Char ch = decode_at(line, i);
    i += ch.len;
    if (is_blank(ch.cp)) {
      blank = true;
      in_word = false;
      continue;
    }
    const double w = char_width(ch.cp) * scale;
    if (is_wide(ch.cp)) {
      out.push_back({w, blank});
      in_word = false;
    } else if (in_word) {
      out.back().width += w;
    } else {
      out.push_back({w, blank});
      in_word = true;
    }
    blank = false;
  }
  return out;
}

template <typename F>
void for_each_line(std::string_view text, F f) {
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    f(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return;
    start = end + 1;
  }
}

double longest_line(std::string_view text, bool bold) {
  double widest = 0.0;
  for_each_line(text, [&](std::string_view line) { widest = std::max(widest, text_width(line, bold)); });
  return widest;
}

bool is_header(const Style& s) {
  return s.fill == styles::header().fill && s.font_color == styles::header().font_color;
}

bool has_wide(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char ch = decode_at(text, i);
    if (is_wide(ch.cp)) return true;
    i += ch.len;
  }
  return false;
}

// What a cell shows, as text; empty for an empty cell.
std::string shown_text(const Cell& cell) {
  if (const auto* t = std::get_if<std::string>(&cell.value)) return *t;
  if (const auto* d = std::get_if<double>(&cell.value)) return shown_number(*d, cell.style);
  if (const auto* i = std::get_if<std::int64_t>(&cell.value))
    return shown_number(static_cast<double>(*i), cell.style);
  if (const auto* b = std::get_if<bool>(&cell.value)) return *b ? "TRUE" : "FALSE";
  return {};
}

bool is_text(const Cell& cell) {
  const auto* t = std::get_if<std::string>(&cell.value);
  return t != nullptr && !t->empty();
}

// Where merges sit: for each cell, -1 when free, else the index of its merge.
std::vector<std::vector<int>> merge_map(const SheetModel& s, int ncols) {
  std::vector<std::vector<int>> map(s.rows.size(), std::vector<int>(static_cast<std::size_t>(ncols), -1));
  for (std::size_t k = 0; k < s.merges.size(); ++k) {
    const Merge& m = s.merges[k];
    for (int r = m.first_row; r <= m.last_row && r < static_cast<int>(map.size()); ++r)
      for (int c = m.first_col; c <= m.last_col && c < ncols; ++c)
        map[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = static_cast<int>(k);
  }
  return map;
}

// The cell at (r, c), or null where the row is shorter.
Cell* cell_at(SheetModel& s, std::size_t r, std::size_t c) {
  return c < s.rows[r].size() ? &s.rows[r][c] : nullptr;
}

// The only non-empty cell of its row, a text outside any merge and header.
bool alone_in_row(const SheetModel& s, std::size_t r, std::size_t c) {
  const auto& row = s.rows[r];
  if (c >= row.size() || !is_text(row[c]) || is_header(row[c].style)) return false;
  for (std::size_t k = 0; k < row.size(); ++k)
    if (k != c && !std::holds_alternative<std::monostate>(row[k].value)) return false;
  return true;
}

}  // namespace

double text_width(std::string_view line, bool bold) {
  double w = 0.0;
  for (std::size_t i = 0; i < line.size();) {
    const Utf8Char ch = decode_at(line, i);
    i += ch.len;
    w += char_width(ch.cp);
  }
  return bold ? w * kBoldFactor : w;
}

double widest_word(std::string_view text, bool bold) {
  double widest = 0.0;
  for_each_line(text, [&](std::string_view line) {
    for (const Piece& p : pieces_of(line, bold ? kBoldFactor : 1.0)) widest = std::max(widest, p.width);
  });
  return widest;
}

int line_count(std::string_view text, double width, bool bold) {
  const double room = std::max(width, 1.0);
  const double blank = char_width(' ') * (bold ? kBoldFactor : 1.0);
  int lines = 0;
  for_each_line(text, [&](std::string_view line) {
    ++lines;
    double used = 0.0;
    for (const Piece& p : pieces_of(line, bold ? kBoldFactor : 1.0)) {
      const double gap = used > 0.0 && p.after_blank ? blank : 0.0;
      if (used > 0.0 && used + gap + p.width > room) {
        ++lines;
        used = 0.0;
      }
      if (used == 0.0 && p.width > room) {
        // A word wider than the cell: broken into as many lines as it fills.
        const int extra = static_cast<int>(std::ceil(p.width / room)) - 1;
        lines += extra;
        used = p.width - extra * room;
      } else {
        used += (used > 0.0 ? gap : 0.0) + p.width;
      }
    }
  });
  return std::max(lines, 1);
}

void fit_layout(SheetModel& s) {
  int ncols = 0;
  for (const auto& row : s.rows) ncols = std::max(ncols, static_cast<int>(row.size()));
  if (ncols == 0) return;
  std::vector<std::vector<int>> merged = merge_map(s, ncols);

  // A text with line breaks shows them only when its cell wraps.
  for (auto& row : s.rows)
    for (auto& cell : row)
      if (const auto* t = std::get_if<std::string>(&cell.value); t && t->find('\n') != std::string::npos)
        cell.style.wrap = true;

  // Column widths.
  std::vector<double> width(static_cast<std::size_t>(ncols), kDefaultColumnWidth);
  for (int c = 0; c < ncols; ++c) {
    if (auto it = s.widths.find(c); it != s.widths.end()) width[static_cast<std::size_t>(c)] = it->second;
    const double least = width[static_cast<std::size_t>(c)];
    double need = least;
    for (std::size_t r = 0; r < s.rows.size(); ++r) {
      const Cell* at = cell_at(s, r, static_cast<std::size_t>(c));
      if (at == nullptr || merged[r][static_cast<std::size_t>(c)] >= 0 ||
          std::holds_alternative<std::monostate>(at->value))
        continue;
      const Cell& cell = *at;
      const std::string shown = shown_text(cell);
      const bool bold = cell.style.bold;
      if (!is_text(cell)) {
        need = std::max(need, text_width(shown, bold) + kCellPadding);
        continue;
      }
      if (ncols > 1 && alone_in_row(s, r, static_cast<std::size_t>(c))) continue;
      const double fit = is_header(cell.style) ? kHeaderFitWidth : kTextFitWidth;
      need = std::max(need, std::min(longest_line(shown, bold) + kCellPadding, std::max(fit, least)));
      need = std::max(need, widest_word(shown, bold) + kCellPadding);
    }
    width[static_cast<std::size_t>(c)] = std::min(need, std::max(least, kMaxColumnWidth));
    s.widths[c] = width[static_cast<std::size_t>(c)];
  }

  // Lone texts wider than their column spread over the columns to its right.
  for (std::size_t r = 0; r < s.rows.size(); ++r)
    for (std::size_t c = 0; c + 1 < static_cast<std::size_t>(ncols); ++c) {
      if (merged[r][c] >= 0 || !alone_in_row(s, r, c)) continue;
      const std::string& text = std::get<std::string>(s.rows[r][c].value);
      if (longest_line(text, s.rows[r][c].style.bold) + kCellPadding <= width[c]) continue;
      s.rows[r][c].style.wrap = true;
      s.merge(static_cast<int>(r), static_cast<int>(c), static_cast<int>(r), ncols - 1);
      for (std::size_t k = c; k < static_cast<std::size_t>(ncols); ++k)
        merged[r][k] = static_cast<int>(s.merges.size() - 1);
    }

  // Row heights: the tallest cell of each row.
  for (std::size_t r = 0; r < s.rows.size(); ++r) {
    double tallest = 0.0;
    int most_lines = 1;
    for (std::size_t c = 0; c < static_cast<std::size_t>(ncols); ++c) {
      Cell* at = cell_at(s, r, c);
      if (at == nullptr || !is_text(*at)) continue;
      Cell& cell = *at;
      double room = width[c];
      if (const int k = merged[r][c]; k >= 0) {
        const Merge& m = s.merges[static_cast<std::size_t>(k)];
        if (m.first_row != static_cast<int>(r) || m.first_col != static_cast<int>(c)) continue;
        if (m.last_row != m.first_row) continue;  // a block over several rows has their heights
        room = 0.0;
        for (int j = m.first_col; j <= m.last_col; ++j) room += width[static_cast<std::size_t>(j)];
      }
      const std::string& text = std::get<std::string>(cell.value);
      // A text its column cannot hold on one line wraps rather than being cut.
      if (longest_line(text, cell.style.bold) + kCellPadding > room) cell.style.wrap = true;
      if (!cell.style.wrap) continue;
      const int lines = line_count(text, room - kCellPadding / 2, cell.style.bold);
      most_lines = std::max(most_lines, lines);
      tallest = std::max(tallest, lines * (has_wide(text) ? kWideLineHeight : kLineHeight) + 2.0);
    }
    if (most_lines < 2) continue;
    auto [it, added] = s.heights.emplace(static_cast<int>(r), tallest);
    if (!added) it->second = std::max(it->second, tallest);
    // In a tall row, cells without an alignment of their own sit in the middle
    // beside their neighbours' lines rather than at the bottom.
    for (auto& cell : s.rows[r])
      if (cell.style.v == VAlign::None) cell.style.v = VAlign::Center;
  }
}

}  // namespace trevna::xport
