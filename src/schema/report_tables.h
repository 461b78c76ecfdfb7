// The twelve annual report tables: column definitions, the table order, and
// the value and text of each cell.
#pragma once

#include <span>
#include <string_view>

#include "base/json.h"
#include "engine/model.h"
#include "schema/json_writer.h"
#include "schema/report_series.h"

namespace trevna::schema {

struct ColumnSpec {
  std::string_view src;    // series name: derived series first, then the record
  std::string_view title;  // Chinese; the English form is the dictionary's
  int width;               // display width (the workbook derives its column width)
  std::string_view kind;   // cell kind for fmt_cell
};

struct TableSpec {
  std::string_view name;
  std::span<const ColumnSpec> cols;
};

// The 12 annual tables in order; each starts with the project year and the
// operating year.
extern const std::span<const TableSpec> TABLE_SPECS;
// Their names, in the same order.
extern const std::span<const std::string_view> SERIES_NAMES;

struct SpecialTable {
  std::string_view name;
  std::string_view type;  // "glossary", "decision", "def", "combo"
};
// The structured tables that follow the annual ones.
extern const std::span<const SpecialTable> SPECIAL_TABLES;
// SERIES_NAMES then the structured tables' names: the order of the page's
// table list and of the workbook's table sheets.
extern const std::span<const std::string_view> ALL_TABLE_NAMES;

// The English name of a result table: the dictionary's, and "Glossary" for
// the glossary, which has no entry.
std::string_view table_name_en(std::string_view name);

// The value in column source `src` for year index `i`. Throws
// std::out_of_range for a source that neither map holds or an index past the grid.
double resolve_value(const engine::ModelResult& m, const ExtraSeries& extra, std::string_view src, int i);

// Whether a column holds money (10,000 CNY) and so follows the display
// currency; hours, energy, ratios, rates and year counters do not.
bool is_money_column(std::string_view src);

// One annual table as the page receives it: {type "series", name_en, cols,
// cols_en, kinds, rows: [{k, cells}]}, money columns multiplied by `money_scale`.
Json series_table(const engine::ModelResult& m, const ExtraSeries& extra, const TableSpec& table_spec,
                  double money_scale = 1.0);

// The same table written to `w`.
void write_series_table(JsonWriter& w, const engine::ModelResult& m, const ExtraSeries& extra,
                        const TableSpec& table_spec, double money_scale = 1.0);

// The table list of the schema: each annual table as {name, name_en, type
// "series", cols, cols_en, kinds}, each structured table as {name, name_en, type}.
void write_table_list(JsonWriter& w);
// The workbook sheets that are not tables of the page (the parameters and the
// key metrics), in workbook order: {name, key, name_en}.
void write_sheet_list(JsonWriter& w);

}  // namespace trevna::schema
