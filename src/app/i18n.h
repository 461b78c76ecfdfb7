// Interface-language codes and the language packs web/i18n/<code>.json.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/json.h"

namespace trevna::app {

// The main interface-language code of a language label: the code in a final
// "(xx)" of 2 to 5 letters or hyphens, the text itself when it is such a code,
// otherwise "zh".
std::string main_lang_code(std::string_view label);
// The secondary code: the bracketed code, "none" for a text holding "无",
// otherwise "zh".
std::string second_lang_code(std::string_view label);

// Whether a pack code or a profile id can name a file inside its folder: not
// empty, not "." or "..", and without path separator, drive colon or NUL.
bool safe_file_stem(std::string_view stem);

// The pack of a code (used as given; when no file has that name, the
// lower-cased name is tried): its JSON object, or an empty object when the
// code is unsafe or the pack is missing or unreadable.
Json i18n_dict(const std::filesystem::path& asset_base, std::string_view code);

// The answer of the `i18n` operation for a language code as given.
Json i18n_answer(const std::filesystem::path& asset_base, std::string_view lang);

}  // namespace trevna::app
