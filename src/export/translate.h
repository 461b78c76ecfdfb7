// Translation of exported texts into the workbook's language variants. The
// texts start out Chinese, or bilingual: Chinese lines, then English lines.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/json.h"

namespace trevna::xport {

// tr(text, title): the text in the translator's variant. `title` marks header
// cells, labels and section titles; it matters only for "bi".
using Translator = std::function<std::string(std::string_view text, bool title)>;

// The text, a line break and its English form when the dictionary has one
// that differs; else the text.
std::string bi_cell(std::string_view s);

// The English lines ("en") or the Chinese lines (any other code) of a text,
// blank lines dropped; nullopt when no line qualifies.
std::optional<std::string> pick_bilingual(std::string_view s, std::string_view lang);

// A mixed Chinese-English text made English: known phrases translated,
// full-width punctuation made ASCII, remaining Chinese characters deleted.
// Returns the input when nothing with a letter or digit would remain.
std::string en_clean(std::string_view s);

// Simplified -> Traditional Chinese through OpenCC ("s2t"). When OpenCC
// cannot be loaded the text comes back unchanged (tried once per process).
std::string to_tw(std::string_view s);
bool traditional_available();

// The English form of a whole text: the main dictionary, else EN_EXTRA;
// empty when neither has one.
std::string_view english_of(std::string_view s);

// The language pack <code>.json in the folder `dir`: its JSON object, or
// nothing when the code cannot name a file there or the pack is missing, not
// JSON or not an object. The one reader of packs, for the page's `i18n`
// answer and the workbook's translations.
std::optional<Json> read_language_pack(const std::filesystem::path& dir, std::string_view code);

// An interface translation table: "<dir>/<code>.json", a flat JSON object of
// Chinese text -> translation. Read once per folder and code and kept for the
// process; a missing or malformed file, or a code that is not a plain file
// name, gives an empty table.
using PackTable = std::unordered_map<std::string, std::string>;
const PackTable& pack_table(const std::filesystem::path& dir, std::string_view code);

// The pack's own translation of the whole text, or empty.
std::string_view pack_text(const std::filesystem::path& dir, std::string_view code, std::string_view s);

// The text in one language: Chinese codes keep it (zh-TW converts it), other
// codes use their pack, then the English tables, then a run-by-run
// translation. `packs` is the folder of the translation tables.
std::string text_in(std::string_view code, std::string_view s, const std::filesystem::path& packs = {});

// The text in each pair language, one line each, repeated results dropped.
// No codes means "zh" and "en".
std::string tr_pair(std::string_view s, std::span<const std::string> codes,
                    const std::filesystem::path& packs = {});

// The translator of a variant ("bi", "en", "zh-CN", "zh-TW"; "pair" without
// languages keeps the Chinese lines).
Translator make_tr(std::string_view lang);
// The export's translator: tr_pair for "pair" with codes, else make_tr.
Translator make_translator(std::string_view lang, std::vector<std::string> codes,
                           std::filesystem::path packs = {});

}  // namespace trevna::xport
