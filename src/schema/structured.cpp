/*
 * Builds cell and row records for structured tables, either as Json values (make_cell, def_row) or
 * directly on a JsonWriter. Each open_ function leaves its object open for further members, and
 * its closed counterpart calls it and then ends the object. Layout members are left out at their
 * defaults, so a reader must take a missing span as 1.
 */
#include "schema/structured.h"

#include "schema/dictionary.h"

namespace trevna::schema {

Json make_cell(std::string t, int span, std::string_view align, bool strong, CellExtras extras) {
  Json cell = {{"t", std::move(t)}};
  if (span != 1) cell["span"] = span;
  if (!align.empty()) cell["align"] = std::string(align);
  if (strong) cell["strong"] = true;
  // Extras are assigned last, so one keyed "span" or "t" replaces the value set above.
  for (auto& [key, value] : extras) cell[key] = std::move(value);
  return cell;
}

void open_cell(JsonWriter& w, std::string_view t, int span, std::string_view align, bool strong) {
  w.begin_object();
  w.member("t", t);
  if (span != 1) w.member_integer("span", span);
  if (!align.empty()) w.member("align", align);
  if (strong) w.member("strong", true);
}

void cell(JsonWriter& w, std::string_view t, int span, std::string_view align, bool strong) {
  open_cell(w, t, span, align, strong);
  w.end_object();
}

namespace {

// Expects an object already open on w, and adds the layout members after the label or message.
void cell_layout(JsonWriter& w, int span, std::string_view align, bool strong) {
  if (span != 1) w.member_integer("span", span);
  if (!align.empty()) w.member("align", align);
  if (strong) w.member("strong", true);
}

}  // namespace

void open_label_cell(JsonWriter& w, std::string_view zh, std::string_view en, int span,
                     std::string_view align, bool strong) {
  w.begin_object();
  w.member("label", zh);
  w.member("label_en", en);
  cell_layout(w, span, align, strong);
}

void label_cell(JsonWriter& w, std::string_view zh, std::string_view en, int span, std::string_view align,
                bool strong) {
  open_label_cell(w, zh, en, span, align, strong);
  w.end_object();
}

void open_message_cell(JsonWriter& w, const Message& m, const Json& args, int span, std::string_view align,
                       bool strong) {
  w.begin_object();
  w.member("msg", message_ref(m, args));
  cell_layout(w, span, align, strong);
}

void message_cell(JsonWriter& w, const Message& m, const Json& args, int span, std::string_view align,
                  bool strong) {
  open_message_cell(w, m, args, span, align, strong);
  w.end_object();
}

Json def_row(std::string_view item, std::string value, std::string unit, std::string_view note,
             std::string_view cls) {
  // The four cells are positional, so an empty note still fills the fourth place.
  Json row = {{"cells", Json::array({bi(item), std::move(value), std::move(unit), bi(note)})}};
  if (!cls.empty()) row["cls"] = std::string(cls);
  return row;
}

}  // namespace trevna::schema
