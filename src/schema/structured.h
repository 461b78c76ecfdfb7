// Constructors shared by the builders of structured tables.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "schema/json_writer.h"
#include "schema/messages.h"

namespace trevna::schema {

// Further keys of a cell record, copied as given (a null value included).
using CellExtras = std::vector<std::pair<std::string, Json>>;

// A cell record: {t, span when not 1, align when not empty, strong when set,
// then the extras in the order given}.
Json make_cell(std::string t, int span = 1, std::string_view align = {}, bool strong = false,
               CellExtras extras = {});

// The same cell record written to `w`, left open for its extras (the caller
// closes it with end_object), or closed.
void open_cell(JsonWriter& w, std::string_view t, int span = 1, std::string_view align = {},
               bool strong = false);
void cell(JsonWriter& w, std::string_view t, int span = 1, std::string_view align = {}, bool strong = false);

// A label cell: {label, label_en, span when not 1, align when not empty,
// strong when set}; the page and the workbooks show the pair in their
// languages. Left open for its extras, or closed.
void open_label_cell(JsonWriter& w, std::string_view zh, std::string_view en, int span = 1,
                     std::string_view align = {}, bool strong = false);
void label_cell(JsonWriter& w, std::string_view zh, std::string_view en, int span = 1,
                std::string_view align = {}, bool strong = false);
// A message cell: {msg: {code, args}, span, align, strong as above}.
void open_message_cell(JsonWriter& w, const Message& m, const Json& args, int span = 1,
                       std::string_view align = {}, bool strong = false);
void message_cell(JsonWriter& w, const Message& m, const Json& args, int span = 1,
                  std::string_view align = {}, bool strong = false);

// A def row: {cells: [bi(item), value, unit, bi(note)], cls when not empty}.
// The value is already formatted; the unit is never translated here.
Json def_row(std::string_view item, std::string value, std::string unit, std::string_view note = {},
             std::string_view cls = {});

}  // namespace trevna::schema
