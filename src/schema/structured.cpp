#include "schema/structured.h"

#include "schema/dictionary.h"

namespace trevna::schema {

Json _c(std::string t, int span, std::string_view align, bool strong, CellExtras extras) {
  Json cell = {{"t", std::move(t)}};
  if (span != 1) cell["span"] = span;
  if (!align.empty()) cell["align"] = std::string(align);
  if (strong) cell["strong"] = true;
  for (auto& [key, value] : extras) cell[key] = std::move(value);
  return cell;
}

Json _row(std::string_view item, std::string value, std::string unit, std::string_view note,
          std::string_view cls) {
  Json row = {{"cells", Json::array({bi(item), std::move(value), std::move(unit), bi(note)})}};
  if (!cls.empty()) row["cls"] = std::string(cls);
  return row;
}

}  // namespace trevna::schema
