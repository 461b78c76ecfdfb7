/*
 * Turns language settings into codes, and codes into translation tables read from the pack folder.
 * The main code folds the no-second-language choice into "zh", while the secondary code keeps it.
 * A missing pack is an ordinary outcome here: the readers answer with an empty table.
 */
#include "app/i18n.h"

#include "base/language.h"
#include "base/text.h"
#include "export/translate.h"

namespace trevna::app {
namespace {

std::filesystem::path pack_folder(const std::filesystem::path& asset_base) {
  return asset_base / "web" / "i18n";
}

}  // namespace

std::string main_lang_code(std::string_view label) {
  std::string code = base::language_code(label, "zh");
  return code == base::NO_SECOND_LANGUAGE.code ? "zh" : code;
}

std::string second_lang_code(std::string_view label) {
  return base::language_code(label, "zh");
}

Json i18n_dict(const std::filesystem::path& asset_base, std::string_view code) {
  if (auto pack = xport::read_language_pack(pack_folder(asset_base), code)) return std::move(*pack);
  // The second read happens only when lower-casing changes the code: "EN" is tried as given and
  // then as "en", while "en" is read once.
  if (std::string lower = base::lower_ascii(code); lower != code)
    if (auto pack = xport::read_language_pack(pack_folder(asset_base), lower)) return std::move(*pack);
  return Json::object();
}

Json i18n_answer(const std::filesystem::path& asset_base, std::string_view lang) {
  const std::string code = base::lower_ascii(base::trim(lang));
  // Chinese needs no table and carries no "fallback" flag, which tells it apart from a code whose
  // pack could not be read.
  if (code.empty() || code == "zh") return {{"ok", true}, {"lang", "zh"}, {"table", Json::object()}};
  const Json fallback = {{"ok", true}, {"lang", "zh"}, {"table", Json::object()}, {"fallback", true}};
  auto pack = xport::read_language_pack(pack_folder(asset_base), code);
  if (!pack) return fallback;
  return {{"ok", true}, {"lang", code}, {"table", std::move(*pack)}};
}

}  // namespace trevna::app
