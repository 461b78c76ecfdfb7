// Writing in-memory sheets as an .xlsx workbook (libxlsxwriter).
#pragma once

#include <filesystem>
#include <span>

#include "export/sheet.h"

namespace trevna::xport {

// Writes the sheets, in order, to a temporary file beside `path` and renames
// it into place; on any failure the temporary file is removed, an existing
// file at `path` is left as it was, and InputError (kind "OSError") is thrown.
// Every sheet hides the spreadsheet's own grid lines.
void write_xlsx(std::span<const SheetModel> sheets, const std::filesystem::path& path);

}  // namespace trevna::xport
