// A small reader of .xlsx workbooks, enough to check an export: sheet names
// in order, cell values and formula cells.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trevna::xport {

struct ReadCell {
  enum class Type { Empty, Number, Text, Boolean, Error };
  Type type = Type::Empty;
  double number = 0.0;
  std::string text;                    // text, or the error code of an error cell
  std::optional<std::string> formula;  // present for a formula cell
};

struct ReadSheet {
  std::string name;
  std::map<std::pair<int, int>, ReadCell> cells;  // (row, column), both from 1
  int max_row = 0;                                // highest row holding a cell
  int max_col = 0;

  // The cell at a reference such as "B3", or nullptr.
  const ReadCell* cell(std::string_view ref) const;
  const ReadCell* cell(int row, int col) const;
  // Rows in use: the highest row that holds a cell.
  int used_rows() const { return max_row; }
  bool has_formula() const;
};

struct ReadWorkbook {
  std::vector<ReadSheet> sheets;  // in workbook order
  std::vector<std::string> sheet_names() const;
  const ReadSheet* sheet(std::string_view name) const;
};

// "B3" -> (3, 2); nullopt for anything else.
std::optional<std::pair<int, int>> parse_cell_ref(std::string_view ref);

// Reads the workbook. Throws InputError ("OSError") when the file cannot be
// opened as a zip archive, ("ValueError") when its parts are missing or are
// not well-formed XML.
ReadWorkbook read_workbook(const std::filesystem::path& path);

}  // namespace trevna::xport
