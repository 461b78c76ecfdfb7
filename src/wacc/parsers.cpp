/*
 * Turns the text of the three downloaded sources into figures: the latest yield from
 * comma-separated lines, and the country and sector tables from HTML rows. The table parsers take
 * cells by position, skip rows that do not fit, and return an object keyed by the cleaned name,
 * empty when no row fits. The yield leaves as a fraction, while country figures stay in percent
 * for the caller to convert. Whether a figure is plausible is not judged here.
 */
#include "wacc/parsers.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "base/text.h"
#include "wacc/html_table.h"
#include "wacc/reference_data.h"

namespace trevna::wacc {
namespace {

using base::trim;

bool is_ascii_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// One to four letters and an optional digit: "Aaa", "Baa1", "NR", "C".
bool is_rating_code(std::string_view text) {
  std::size_t letters = 0;
  while (letters < text.size() && is_ascii_letter(text[letters])) ++letters;
  if (letters < 1 || letters > 4) return false;
  std::string_view rest = text.substr(letters);
  return rest.empty() || (rest.size() == 1 && is_ascii_digit(rest[0]));
}

// The name cell without a trailing "(updated …)" note: from "(updated" (any
// case, with the white space before it) to the last ")".
std::string strip_updated_note(std::string_view name) {
  static constexpr std::string_view marker = "(updated";
  for (std::size_t i = 0; i + marker.size() <= name.size(); ++i) {
    bool match = true;
    for (std::size_t k = 0; k < marker.size() && match; ++k) {
      char c = name[i + k];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      match = c == marker[k];
    }
    if (!match) continue;
    // "Ghana (Updated May) new" becomes "Ghana new": the cut runs from the space before the
    // bracket to the last ")". When the last ")" stands before the marker, the note is unclosed
    // and the name is kept.
    std::size_t close = name.rfind(')');
    if (close == std::string_view::npos || close < i + marker.size()) break;
    std::size_t start = i;
    while (start > 0 && is_ascii_space(name[start - 1])) --start;
    std::string out(name.substr(0, start));
    out.append(name.substr(close + 1));
    return collapse_space(out);
  }
  return collapse_space(name);
}

// Counts the bytes that are not UTF-8 continuation bytes, so a name of two Chinese characters
// counts 2, not 6.
std::size_t count_code_points(std::string_view text) {
  std::size_t n = 0;
  for (char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

Json number_or_null(const std::optional<double>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace

std::optional<double> plain_number(std::string_view text) {
  text = trim(text);
  // from_chars accepts no leading plus sign, so one is removed. In "+-5" it stays and makes the
  // parse fail, instead of passing as -5.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  double value = 0.0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up, so "4.5x" is refused, and the finite test rejects "inf" and
  // "nan", which from_chars does parse.
  if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<double> cell_number(std::string_view text) {
  std::string cleaned;
  cleaned.reserve(text.size());
  for (char c : text) {
    // Commas count as thousands separators: "1,234.5%" gives 1234.5.
    if (c != '%' && c != ',') cleaned += c;
  }
  return plain_number(cleaned);
}

std::optional<Yield> parse_fred(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  text = trim(text);
  while (pos <= text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // Splitting at both CR and LF leaves an empty piece inside each CRLF; it has no comma and is
    // dropped here.
    if (line.find(',') != std::string_view::npos) lines.push_back(line);
    if (end == text.size()) break;
    pos = end + 1;
  }
  // Needs a heading and at least one data line; this also keeps size() - 1 below from wrapping on
  // an empty list.
  if (lines.size() < 2) return std::nullopt;
  // Goes from the newest line back to the first with a number, never reading the heading at index
  // 0. If the last value is "." and the one before it 4.57, the result is 4.57 percent with that
  // earlier line's date.
  for (std::size_t i = lines.size() - 1; i >= 1; --i) {
    std::string_view line = lines[i];
    std::size_t comma = line.find(',');
    std::string_view date = line.substr(0, comma);
    std::string_view value = line.substr(comma + 1);
    value = value.substr(0, value.find(','));
    if (auto number = plain_number(value))
      return Yield{percent_to_fraction(*number), std::string(trim(date))};
  }
  return std::nullopt;
}

Json parse_ctryprem(std::string_view text) {
  Json countries = Json::object();
  for (std::string_view row : table_rows(text)) {
    // Tested before the insert, so the table can end one entry above MAX_TABLE_ROWS and no
    // further.
    if (countries.size() > MAX_TABLE_ROWS) break;
    std::vector<std::string> cells = row_cells(row);
    // Heading rows drop out here when their second cell is no rating code. Cells beyond the sixth
    // are ignored.
    if (cells.size() < 6 || !is_rating_code(cells[1])) continue;
    std::optional<double> ds = cell_number(cells[2]);
    std::optional<double> crp = cell_number(cells[3]);
    if (!ds || !crp) continue;
    // A repeated name overwrites the earlier entry, so the last row wins.
    countries[strip_updated_note(cells[0])] = Json{{"rating", cells[1]},
                                                   {"ds", *ds},
                                                   {"crp", *crp},
                                                   {"terp", number_or_null(cell_number(cells[4]))},
                                                   {"tax", number_or_null(cell_number(cells[5]))}};
  }
  return countries;
}

Json parse_betas(std::string_view text) {
  Json sectors = Json::object();
  for (std::string_view row : table_rows(text)) {
    if (sectors.size() > MAX_TABLE_ROWS) break;
    std::vector<std::string> cells = row_cells(row);
    if (cells.size() < 6) continue;
    // The firm count is not stored; it only has to be a number, which sorts out headings and other
    // text rows.
    std::optional<double> firms = plain_number(cells[1]);
    std::optional<double> beta = plain_number(cells[5]);
    if (!firms || !beta) continue;
    std::string name = collapse_space(cells[0]);
    if (count_code_points(name) < 2) continue;
    sectors[name] = *beta;
  }
  return sectors;
}

}  // namespace trevna::wacc
