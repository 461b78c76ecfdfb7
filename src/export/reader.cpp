/*
 * Turns an .xlsx file into plain structs: minizip unpacks the archive's XML parts into memory and
 * pugixml parses them. read_workbook first collects the shared strings and the relationship
 * targets, because the sheets refer to both by index or id, and then follows the workbook's sheet
 * list, passing each sheet part to read_sheet. A workbook without shared strings is accepted; any
 * other part that is absent or malformed ends the whole read with an InputError. Lookups on the
 * result return pointers into it, so they live no longer than the workbook does.
 */
#include "export/reader.h"

#include <minizip/unzip.h>

#include <charconv>
#include <memory>
#include <pugixml.hpp>

#include "base/errors.h"

namespace trevna::xport {
namespace {

// Being noreturn, it lets callers go on after a failed check without a fallback value.
[[noreturn]] void bad_workbook(const std::string& what) {
  throw InputError("ValueError", "工作簿无法读取：" + what);
}

// unique_ptr calls this only for a handle that is not null, so a failed open closes nothing, while
// an exception thrown halfway through a read still closes the archive.
struct ZipCloser {
  void operator()(void* zip) const { unzClose(zip); }
};
using Zip = std::unique_ptr<void, ZipCloser>;

// The content of one archive member; nullopt when it is absent.
std::optional<std::string> read_member(unzFile zip, const std::string& name) {
  // Locating a member makes it the archive's current file, which is what the open, read and close
  // calls below work on.
  if (unzLocateFile(zip, name.c_str(), /*case sensitive*/ 1) != UNZ_OK) return std::nullopt;
  if (unzOpenCurrentFile(zip) != UNZ_OK) bad_workbook(name);
  std::string out;
  char buf[1 << 15];
  // Bytes read by the last call: 0 at the end of the member, negative on an error. It is declared
  // outside the loop because it is tested again after the close.
  int n;
  while ((n = unzReadCurrentFile(zip, buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(n));
  // The close comes before the test so that a failed read leaves no member open. Its own result
  // counts too: minizip reports a checksum mismatch here, once all the data has been read.
  const int closed = unzCloseCurrentFile(zip);
  if (n < 0 || closed != UNZ_OK) bad_workbook(name);
  return out;
}

// An optional member that is absent gives an empty document, in which child() finds nothing. One
// that is present but malformed throws even when it is optional.
pugi::xml_document parse_member(unzFile zip, const std::string& name, bool required = true) {
  pugi::xml_document doc;
  std::optional<std::string> content = read_member(zip, name);
  if (!content) {
    if (required) bad_workbook(name);
    return doc;
  }
  if (!doc.load_buffer(content->data(), content->size())) bad_workbook(name);
  return doc;
}

// Local names, so that prefixed and unprefixed elements read alike.
std::string_view local_name(const pugi::xml_node& n) {
  std::string_view name = n.name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Returns a null node when nothing matches. pugixml lets a null node be searched and iterated as
// if it were empty, so calls can be nested without a check between them.
pugi::xml_node child(const pugi::xml_node& n, std::string_view name) {
  for (auto c : n.children())
    if (local_name(c) == name) return c;
  return {};
}

// The concatenated text of every <t> below `n` (rich-text runs included,
// phonetic runs left out).
std::string text_runs(const pugi::xml_node& n) {
  std::string out;
  for (auto c : n.children()) {
    if (local_name(c) == "t")
      out += c.text().get();
    else if (local_name(c) == "r")
      out += text_runs(c);
  }
  return out;
}

std::string member_path(std::string_view target) {
  if (!target.empty() && target.front() == '/') return std::string(target.substr(1));
  return "xl/" + std::string(target);
}

// from_chars ignores the locale, so the decimal point is always a dot. Text that does not start
// with a number leaves 0.0.
double to_number(std::string_view s) {
  double v = 0.0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

void read_sheet(const pugi::xml_document& doc, const std::vector<std::string>& shared, ReadSheet& sheet) {
  pugi::xml_node data = child(child(doc, "worksheet"), "sheetData");
  int implicit_row = 0;
  for (auto row : data.children()) {
    if (local_name(row) != "row") continue;
    // Row numbers are optional in the file: a row without one follows the row before it, so after
    // row 5 it is row 6.
    const int r = row.attribute("r") ? row.attribute("r").as_int() : implicit_row + 1;
    implicit_row = r;
    int implicit_col = 0;
    for (auto c : row.children()) {
      if (local_name(c) != "c") continue;
      // The counted position is only the fallback; a readable reference replaces both row and
      // column. The count then goes on from there, so a cell without a reference after D2 lands in
      // column 5.
      std::pair<int, int> at{r, implicit_col + 1};
      if (auto ref = parse_cell_ref(c.attribute("r").value())) at = *ref;
      implicit_col = at.second;

      ReadCell cell;
      const std::string_view type = c.attribute("t").value();
      const pugi::xml_node v = child(c, "v");
      // Read before the type is looked at, since a cell of any type may carry a formula. An empty
      // formula element still counts as one.
      if (pugi::xml_node f = child(c, "f")) cell.formula = f.text().get();
      if (type == "s") {
        cell.type = ReadCell::Type::Text;
        // An absent value would read as index 0 and silently pick the first shared string, hence
        // the test of v beside the range check.
        const auto index = static_cast<std::size_t>(v.text().as_ullong());
        if (!v || index >= shared.size()) bad_workbook("shared string index");
        cell.text = shared[index];
      } else if (type == "inlineStr") {
        cell.type = ReadCell::Type::Text;
        cell.text = text_runs(child(c, "is"));
      } else if (type == "str") {
        cell.type = ReadCell::Type::Text;
        cell.text = v.text().get();
      } else if (type == "b") {
        cell.type = ReadCell::Type::Boolean;
        cell.number = v.text().as_int();
      } else if (type == "e") {
        cell.type = ReadCell::Type::Error;
        cell.text = v.text().get();
      } else if (v) {
        cell.type = ReadCell::Type::Number;
        cell.number = to_number(v.text().get());
      }
      // A cell with neither type nor value stays Empty but is still stored and still extends the
      // sheet's used range.
      sheet.max_row = std::max(sheet.max_row, at.first);
      sheet.max_col = std::max(sheet.max_col, at.second);
      sheet.cells[at] = std::move(cell);
    }
  }
}

}  // namespace

// Column letters count in base 26 with A as 1, so AB3 gives 1 * 26 + 2 = 28 and the result (3,
// 28). Lower-case letters and $ signs are refused, and a fourth letter fails where the row number
// should start.
std::optional<std::pair<int, int>> parse_cell_ref(std::string_view ref) {
  std::size_t i = 0;
  int col = 0;
  while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 3) col = col * 26 + (ref[i++] - 'A' + 1);
  if (col == 0 || i == ref.size()) return std::nullopt;
  int row = 0;
  auto res = std::from_chars(ref.data() + i, ref.data() + ref.size(), row);
  // The number must fill the rest of the text and be at least 1, which turns away B3x, B0 and B-3.
  if (res.ec != std::errc() || res.ptr != ref.data() + ref.size() || row < 1) return std::nullopt;
  return std::make_pair(row, col);
}

const ReadCell* ReadSheet::cell(int row, int col) const {
  auto it = cells.find({row, col});
  return it == cells.end() ? nullptr : &it->second;
}

// A malformed reference and an absent cell give the same nullptr.
const ReadCell* ReadSheet::cell(std::string_view ref) const {
  auto at = parse_cell_ref(ref);
  return at ? cell(at->first, at->second) : nullptr;
}

bool ReadSheet::has_formula() const {
  for (const auto& [_, c] : cells)
    if (c.formula) return true;
  return false;
}

std::vector<std::string> ReadWorkbook::sheet_names() const {
  std::vector<std::string> names;
  for (const auto& s : sheets) names.push_back(s.name);
  return names;
}

const ReadSheet* ReadWorkbook::sheet(std::string_view name) const {
  for (const auto& s : sheets)
    if (s.name == name) return &s;
  return nullptr;
}

ReadWorkbook read_workbook(const std::filesystem::path& path) {
  Zip zip(unzOpen64(path.c_str()));
  if (!zip) throw InputError("OSError", "无法打开工作簿：" + path.string());

  std::vector<std::string> shared;
  {
    // Cells refer to shared strings by position, so each si element adds one entry, even an empty
    // one, to keep the indexes aligned.
    pugi::xml_document doc = parse_member(zip.get(), "xl/sharedStrings.xml", /*required=*/false);
    for (auto si : child(doc, "sst").children())
      if (local_name(si) == "si") shared.push_back(text_runs(si));
  }

  std::map<std::string, std::string, std::less<>> targets;
  {
    pugi::xml_document rels = parse_member(zip.get(), "xl/_rels/workbook.xml.rels");
    for (auto rel : child(rels, "Relationships").children())
      targets[rel.attribute("Id").value()] = rel.attribute("Target").value();
  }

  ReadWorkbook book;
  pugi::xml_document wb = parse_member(zip.get(), "xl/workbook.xml");
  for (auto s : child(child(wb, "workbook"), "sheets").children()) {
    if (local_name(s) != "sheet") continue;
    ReadSheet sheet;
    sheet.name = s.attribute("name").value();
    auto target = targets.find(std::string_view(s.attribute("r:id").value()));
    if (target == targets.end()) bad_workbook("sheet " + sheet.name);
    pugi::xml_document doc = parse_member(zip.get(), member_path(target->second));
    read_sheet(doc, shared, sheet);
    book.sheets.push_back(std::move(sheet));
  }
  return book;
}

}  // namespace trevna::xport
