/*
 * Builds table cells in two forms, as Json values and as text streamed to a writer. Both leave out
 * members at their default, so make_cell and open_cell must change together. After open_cell the
 * caller may add members before end_object; cell closes the object at once.
 */
#include "schema/structured.h"

#include "schema/dictionary.h"

namespace trevna::schema {

Json make_cell(std::string t, int span, std::string_view align, bool strong, CellExtras extras) {
  Json cell = {{"t", std::move(t)}};
  if (span != 1) cell["span"] = span;
  if (!align.empty()) cell["align"] = std::string(align);
  if (strong) cell["strong"] = true;
  // `extras` is this function's own copy, so its values can be moved out.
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

Json def_row(std::string_view item, std::string value, std::string unit, std::string_view note,
             std::string_view cls) {
  Json row = {{"cells", Json::array({bi(item), std::move(value), std::move(unit), bi(note)})}};
  if (!cls.empty()) row["cls"] = std::string(cls);
  return row;
}

}  // namespace trevna::schema
