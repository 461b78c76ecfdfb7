// Names around an export: the default workbook file name, the ".xlsx"
// extension and the language code of an interface-language setting.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace trevna::xport {

// "Trevna_Financial_Model_" + part + "_" + date + "_" + tag + ".xlsx". The part
// is the English sheet name of a single table (blanks as "_"), else
// "Selected_Tables" for fewer than all tables, else "All_Tables" (also for no
// names). The tag names the variant ("Bilingual", "English",
// "Simplified_Chinese", "Traditional_Chinese"); for "pair" the pair codes
// joined by "_" ("Bilingual" without codes), each code reduced to letters,
// digits and hyphens so that it cannot change the folder. `date` is YYYYMMDD.
std::string default_file_name(std::span<const std::string> tables, std::string_view lang,
                              std::span<const std::string> codes, std::string_view date);

// The path with ".xlsx" appended unless it already ends so (in any letter case).
std::filesystem::path with_xlsx_extension(const std::filesystem::path& path);

}  // namespace trevna::xport
