#include "export/table_words.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "export/translate.h"
#include "schema/messages.h"
#include "schema/units.h"

namespace trevna::xport {
namespace {

const Json& no_pack() {
  static const Json empty = Json::object();
  return empty;
}

// A language's pack as JSON, read once per folder and code. Only the "pair"
// variant reads packs; the others write Chinese and English from the tables.
const Json& pack_json(const SheetContext& ctx, const std::string& code) {
  if (ctx.lang != "pair" || ctx.packs.empty()) return no_pack();
  static std::mutex mutex;
  static std::map<std::pair<std::string, std::string>, std::shared_ptr<const Json>> cache;
  auto key = std::make_pair(ctx.packs.string(), code);
  std::lock_guard lock(mutex);
  if (auto it = cache.find(key); it != cache.end()) return *it->second;
  auto pack = std::make_shared<Json>(Json::object());
  for (const auto& [zh, text] : pack_table(ctx.packs, code)) (*pack)[zh] = text;
  return *cache.emplace(std::move(key), std::move(pack)).first->second;
}

// The text `render(lang, pack)` gives in each language of the variant, one
// line each, repeated and empty lines dropped; Traditional Chinese converted.
template <typename Render>
std::string per_language(const SheetContext& ctx, Render render) {
  std::vector<std::string> lines;
  for (const std::string& lang : variant_languages(ctx)) {
    std::string text = render(std::string_view(lang), pack_json(ctx, lang));
    if (lang == "zh-TW") text = to_tw(text);
    if (text.empty() || std::ranges::find(lines, text) != lines.end()) continue;
    lines.push_back(std::move(text));
  }
  std::string out;
  for (const auto& line : lines) out += (out.empty() ? "" : "\n") + line;
  return out;
}

std::string string_of(const Json& obj, const char* key) {
  const Json& v = base::member(obj, key);
  return v.is_string() ? v.get<std::string>() : std::string();
}

// Every line of `text` with "number " in front.
std::string numbered(std::string_view number, const std::string& text) {
  if (number.empty()) return text;
  std::string out;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    if (!out.empty()) out += '\n';
    out += std::string(number) + " " + text.substr(pos, end - pos);
    pos = end + 1;
  }
  return out;
}

}  // namespace

std::vector<std::string> variant_languages(const SheetContext& ctx) {
  if (ctx.lang == "pair") return ctx.codes.empty() ? std::vector<std::string>{"zh"} : ctx.codes;
  if (ctx.lang == "en") return {"en"};
  if (ctx.lang == "zh-CN") return {"zh"};
  if (ctx.lang == "zh-TW") return {"zh-TW"};
  return {"zh", "en"};
}

std::string message_in_variant(const Json& message, const SheetContext& ctx) {
  const Json& code = base::member(message, "code");
  const schema::Message* m = code.is_string() ? schema::find_message(code.get<std::string>()) : nullptr;
  if (!m) return {};
  const Json& args = base::member(message, "args");
  return per_language(ctx, [&](std::string_view lang, const Json& pack) {
    return schema::message_text_in(*m, args, lang, pack);
  });
}

std::string structured_cell_text(const Json& cell, const SheetContext& ctx, bool title) {
  if (!cell.is_object()) return ctx.tr(text_of(cell), title);
  if (const Json& message = base::member(cell, "msg"); message.is_object())
    return message_in_variant(message, ctx);
  if (const Json& zh = base::member(cell, "label"); zh.is_string()) {
    const std::string en = string_of(cell, "label_en");
    const std::string number = string_of(cell, "number");
    // A pair of languages: each line the pack's text of the Chinese label, else the pair's own.
    if (ctx.lang == "pair")
      return numbered(
          number, per_language(ctx, [&](std::string_view lang, const Json& pack) {
            return std::string(schema::pair_text_in(zh.get_ref<const std::string&>(), en, lang, pack));
          }));
    // Chinese lines, then English lines: the form the other variants' translators read.
    std::string text = zh.get<std::string>();
    if (!en.empty() && en != text) text += "\n" + en;
    return numbered(number, ctx.tr(text, title));
  }
  if (const Json& t = base::member(cell, "t"); !t.is_null()) return ctx.tr(text_of(t), title);
  if (const std::optional<schema::Unit> u = schema::unit_from_json(base::member(cell, "u")))
    return per_language(
        ctx, [&](std::string_view lang, const Json& pack) { return schema::unit_text_in(*u, lang, pack); });
  return {};
}

}  // namespace trevna::xport
