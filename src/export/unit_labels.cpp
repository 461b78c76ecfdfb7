/*
 * Produces the words and units that labels and unit cells show in a workbook variant. line_codes
 * turns the variant into a list of language codes; unit_label and unit_cell walk it, fetch each
 * line through words_in and unit_in, and let add_line join the results. An empty result at any
 * stage means "no line here", not an error. Language packs used for units are cached for the life
 * of the process.
 */
#include "export/unit_labels.h"

#include <map>
#include <memory>
#include <mutex>

#include "export/sheets.h"
#include "export/translate.h"
#include "export/utf8.h"
#include "schema/dictionary.h"
#include "schema/table_names.h"

namespace trevna::xport {
namespace {

// A language pack as JSON, read once per folder and code; null without one.
const Json& pack_json(const std::filesystem::path& dir, std::string_view code) {
  // Callers get a reference, so the null answer has to outlive the call.
  static const Json none;
  if (dir.empty() || code == "zh" || code == "zh-CN") return none;
  static std::mutex mutex;
  static std::map<std::pair<std::string, std::string>, std::shared_ptr<const Json>> cache;
  auto key = std::make_pair(dir.string(), std::string(code));
  {
    std::lock_guard lock(mutex);
    if (auto it = cache.find(key); it != cache.end()) return *it->second;
  }
  // The file is read without the lock, so other lookups are not held up. Two threads may then read
  // the same pack; emplace keeps the first and drops the second. A pack that cannot be read is
  // cached as null and not tried again.
  std::optional<Json> doc = read_language_pack(dir, code);
  auto pack = std::make_shared<const Json>(doc ? std::move(*doc) : Json());
  std::lock_guard lock(mutex);
  // Entries are never erased, so the returned reference stays valid after the lock is released.
  return *cache.emplace(std::move(key), std::move(pack)).first->second;
}

// Chinese and Japanese set a unit in full-width brackets.
bool full_width(std::string_view code) {
  return schema::is_chinese(code) || code == "ja";
}

// Lines joined, each once.
void add_line(std::string& out, const std::string& line) {
  // The added line breaks make this a whole-line comparison: "NPV" still counts as new when out
  // holds "NPV (k USD)".
  if (line.empty() || ("\n" + out + "\n").find("\n" + line + "\n") != std::string::npos) return;
  out += (out.empty() ? "" : "\n") + line;
}

}  // namespace

std::vector<std::string> line_codes(const SheetContext& ctx) {
  if (ctx.lang == "bi") return {"zh", "en"};
  if (ctx.lang == "en") return {"en"};
  if (ctx.lang == "zh-TW") return {"zh-TW"};
  if (ctx.lang == "pair" && !ctx.codes.empty()) return ctx.codes;
  return {"zh"};
}

std::string words_in(std::string_view code, std::string_view zh, std::string_view en,
                     const SheetContext& ctx) {
  if (code == "zh" || code == "zh-CN") return std::string(zh);
  if (code == "zh-TW") return ctx.lang == "pair" ? text_in(code, zh, ctx.packs) : to_tw(zh);
  if (code == "en") {
    if (!en.empty()) return std::string(en);
    if (ctx.lang == "bi") {
      // The dictionary's, as bi_cell; words without Chinese ("EBIT") as they are.
      const std::string_view english = schema::en(zh);
      // Chinese words without a dictionary entry give an empty string, which makes unit_label
      // leave out the English line.
      return english.empty() && !has_ideograph(zh) ? std::string(zh) : std::string(english);
    }
    if (std::string_view english = english_of(zh); !english.empty()) return std::string(english);
    return en_clean(zh);
  }
  if (std::string_view own = pack_text(ctx.packs, code, zh); !own.empty()) return std::string(own);
  if (!en.empty()) return std::string(en);
  std::string line = text_in(code, zh, ctx.packs);
  // Ideographs left in the line mean text_in translated it only in part, so a whole English form
  // is preferred when there is one.
  if (!has_ideograph(line)) return line;
  const std::string_view english = english_of(zh);
  return english.empty() ? line : std::string(english);
}

std::string unit_in(std::string_view code, const schema::Unit& u, const SheetContext& ctx) {
  if (code == "zh" || code == "zh-CN") return schema::unit_text(u);
  if (code == "en") return schema::unit_text(u, true);
  const Json& pack = pack_json(ctx.packs, code);
  // Without its pack, Traditional Chinese takes the script conversion its words get.
  if (code == "zh-TW" && !pack.is_object()) return to_tw(schema::unit_text(u));
  return schema::unit_text_in(u, code, pack);
}

std::string unit_label(std::string_view zh, std::string_view en, const schema::Unit& u,
                       const SheetContext& ctx) {
  std::string out;
  for (const std::string& code : line_codes(ctx)) {
    std::string line = words_in(code, zh, en, ctx);
    if (line.empty()) continue;  // "bi" without an English form
    if (!u.empty()) {
      const std::string unit = unit_in(code, u, ctx);
      // The half-width form needs its leading blank; the full-width bracket goes directly after
      // the words.
      if (!unit.empty()) line += full_width(code) ? "（" + unit + "）" : " (" + unit + ")";
    }
    add_line(out, line);
  }
  return out;
}

std::string unit_cell(const schema::Unit& u, const SheetContext& ctx, bool shown_as_percent) {
  if (u.empty()) return {};
  std::vector<std::string> codes = line_codes(ctx);
  if (ctx.lang == "bi") codes = {"zh"};
  std::string out;
  for (const std::string& code : codes) {
    std::string text = unit_in(code, u, ctx);
    if (shown_as_percent && u.def->quantity == schema::Quantity::percent) {
      // The figure's format shows the "%": what follows it, if anything.
      const std::size_t rest = text.find_first_not_of("% ");
      // "%/年" has its first other character at position 1 and leaves "/年"; a plain "%" leaves
      // nothing, and add_line skips it.
      text = rest == std::string::npos ? std::string() : text.substr(rest);
    }
    add_line(out, text);
  }
  return out;
}

}  // namespace trevna::xport
