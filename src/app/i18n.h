// Interface-language codes and the language packs web/i18n/<code>.json.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/json.h"

namespace trevna::app {

// The main interface-language code of a language setting (base::language_code
// with "zh" for anything else, the no-second-language choice included).
std::string main_lang_code(std::string_view label);
// The secondary code: base::language_code with "zh" as the fallback ("none"
// for the no-second-language choice).
std::string second_lang_code(std::string_view label);

// The pack of a code (used as given; when no file has that name, the
// lower-cased name is tried): its JSON object, or an empty object when the
// code is unsafe or the pack is missing or unreadable.
Json i18n_dict(const std::filesystem::path& asset_base, std::string_view code);

// The answer of the `i18n` operation for a language code as given.
Json i18n_answer(const std::filesystem::path& asset_base, std::string_view lang);

}  // namespace trevna::app
