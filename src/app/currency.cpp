/*
 * Turns the engine's 万元 and 元/unit texts into the display currency and interface language along
 * two routes. For the unit map, all_units collects the unit texts, build_unit_map loads the
 * language packs, and unit_text composes the entries from the dictionary, the tables here and a
 * pack. For payloads, walk_texts visits string values in place and hands them to MoneyText or to
 * the English unit lookup. ccy_unit and ccy_unit_en convert single units and need no pack. Apart
 * from constants, the shared state is two function-local statics, built on first use and only read
 * afterwards.
 */
#include "app/currency.h"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>

#include "app/i18n.h"
#include "base/static_index.h"
#include "base/text.h"
#include "schema/dictionary.h"
#include "schema/fields.h"
#include "schema/table_names.h"
#include "schema/units.h"

namespace trevna::app {
namespace {

// clang-format off
constexpr UnitEnglish kUnitEnFallback[] = {
    {"%（按发电收入）", "% of revenue"},
    {"元/kWh", "CNY/kWh"},
    {"元/W", "CNY/W"},
    {"元/Wp", "CNY/Wp"},
    {"元/Wh", "CNY/Wh"},
    {"万元", "10K CNY"},
    {"万元/年", "10K CNY/yr"},
    {"万元/人·年", "10K CNY/person·yr"},
    {"年", "yr"},
    {"月", "month"},
    {"天", "day"},
    {"小时", "h"},
    {"人次", "person-times"},
    {"倍", "×"},  // a coverage ratio such as a DSCR target
};

// Whole-text matches only, so a new compound unit needs its own row. 小时, 人次 and 倍 are in the
// fallback table but not here, so unit_en_exact returns empty for them.
constexpr UnitEnglish kUnitEnExact[] = {
    {"万元", "10K CNY"},
    {"亿元", "100M CNY"},
    {"万元/年", "10K CNY/yr"},
    {"万元/人·年", "10K CNY/person·yr"},
    {"元/kWh", "CNY/kWh"},
    {"元/W", "CNY/W"},
    {"元/Wp", "CNY/Wp"},
    {"元/Wh", "CNY/Wh"},
    {"元/千瓦时", "CNY/kWh"},
    {"元/平方米", "CNY/m²"},
    {"元/MWh·年", "CNY/MWh·yr"},
    {"年", "yr"},
    {"月", "month"},
    {"天", "day"},
    {"天/年", "days/yr"},
    {"h/年", "h/yr"},
    {"公顷", "ha"},
    {"人", "persons"},
    {"人/100MW", "persons/100MW"},
    {"人/100MWh", "persons/100MWh"},
    {"人/50MW", "persons/50MW"},
    {"%/年", "%/yr"},
    {"%（按发电收入）", "% of revenue"},
    {"%（末年末）", "% (end of term)"},
};

// Units the page shows that no form field carries.
constexpr std::string_view kExtraUnits[] = {
    "人", "天", "年", "月", "元/W", "万元", "亿元", "元/Wh", "元/Wp", "公顷", "元/kWh", "万元/年", "万元/人·年",
};
// clang-format on

constexpr std::string_view kWan = "万元";
// The slash is part of the prefix: a bare 元 does not count as a money unit.
constexpr std::string_view kYuanPer = "元/";

std::string_view lookup(std::span<const UnitEnglish> table, std::string_view unit) {
  for (const auto& row : table)
    if (row.unit == unit) return row.en;
  return {};
}

void replace_first(std::string& text, std::string_view from, std::string_view to) {
  if (auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
}

// The search resumes after the inserted text. Without that, replacing CNY by CNY, as happens when
// the display currency is CNY itself, would never end.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// A pack's text for a key, if it has one.
std::optional<std::string> pack_text(const Json& pack, std::string_view key) {
  // A pack that is not an object, a missing key and a value that is not a string all count as "no
  // translation", so callers fall through to their next source.
  if (!pack.is_object()) return std::nullopt;
  auto it = pack.find(key);
  if (it == pack.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The pack's text for the whole, else each segment between "/" and "·" by itself.
std::string translate_rest(std::string_view rest, const Json& pack) {
  // The whole text goes first so that a pack can word a compound such as 人·年 as one phrase; only
  // without such an entry are 人 and 年 looked up separately.
  if (auto whole = pack_text(pack, rest)) return *whole;
  static constexpr std::string_view kDot = "·";
  std::string out;
  std::size_t start = 0;
  auto flush = [&](std::size_t end) {
    std::string_view segment = rest.substr(start, end - start);
    // Leading, trailing or doubled separators give empty segments; these are dropped while the
    // separators themselves are kept.
    if (segment.empty()) return;
    if (auto t = pack_text(pack, segment)) {
      out += *t;
    } else {
      out.append(segment);
    }
  };
  for (std::size_t i = 0; i < rest.size();) {
    // "·" takes more than one byte in UTF-8, so the step is the separator's own length. Walking
    // other characters byte by byte is harmless, because neither separator can match in the middle
    // of a character.
    std::size_t sep = rest[i] == '/' ? 1 : rest.substr(i).starts_with(kDot) ? kDot.size() : 0;
    if (sep == 0) {
      ++i;
      continue;
    }
    flush(i);
    out.append(rest.substr(i, sep));
    i += sep;
    start = i;
  }
  // The last segment has no separator after it and would be lost without this call.
  flush(rest.size());
  return out;
}

// One side of a unit map entry.
std::string unit_text(std::string_view u, const Json& pack, std::string_view lang, std::string_view code,
                      std::string_view cur_cn) {
  if (u.empty()) return {};
  // An exchange rate names both currencies itself. It must be caught before the 元/ branch, which
  // would put the display currency in place of 元.
  if (u == "元/美元") return "CNY/USD";
  // English sources in order: dictionary, exact table, pack, then the unit unchanged. They word
  // money as CNY, which is swapped for the code at the end: the exact table's "10K CNY/yr" becomes
  // "10K EUR/yr" for EUR.
  if (lang == "en") {
    std::string_view en = schema::en(u);
    if (en.empty()) en = unit_en_exact(u);
    std::optional<std::string> packed = en.empty() ? pack_text(pack, u) : std::nullopt;
    std::string out = packed ? *packed : std::string(en.empty() ? u : en);
    replace_all(out, "CNY", code);
    return out;
  }
  // A pack text is taken this early only if it contains CNY, since only then can the display
  // currency be put in. Other money units are assembled below, and the remaining units get their
  // pack text at the end.
  if (auto t = pack_text(pack, u); t && t->find("CNY") != std::string::npos) {
    replace_all(*t, "CNY", code);
    return *t;
  }
  if (u.starts_with(kWan)) {
    const std::string wan = lang == "zh-TW" ? "萬" : "万";
    // With 美元 and USD, the head is 万美元 for zh, 萬美元 for zh-TW and "10K USD" for a language that is
    // not Chinese.
    const std::string head =
        schema::is_chinese(lang) ? wan + std::string(cur_cn) : "10K " + std::string(code);
    std::string_view rest = u.substr(kWan.size());
    // For 万元/年 the rest is "/年" and the bare part 年, which is translated and joined again with a
    // slash. Plain 万元 leaves nothing to translate and yields the head alone.
    std::string_view bare = rest.starts_with('/') ? rest.substr(1) : rest;
    std::string translated = bare.empty() ? std::string() : translate_rest(bare, pack);
    if (!translated.empty()) return head + "/" + translated;
    return head + std::string(rest);
  }
  if (u.starts_with(kYuanPer)) {
    const std::string head(schema::is_chinese(lang) ? cur_cn : code);
    return head + "/" + translate_rest(u.substr(kYuanPer.size()), pack);
  }
  if (auto t = pack_text(pack, u)) return *t;
  return std::string(u);
}

// Values under these keys are skipped with everything nested in them, so both text passes leave
// them as they were.
bool kept_key(std::string_view key) {
  return key == "unit" || key == "unit_en";
}

// Depth-first over values; on_text gets a reference and may overwrite the string. Object keys are
// never passed on, and no element is added or removed, so the iterators stay valid during the
// walk.
template <typename OnText>
void walk_texts(Json& node, const OnText& on_text) {
  if (node.is_string()) {
    on_text(node.get_ref<std::string&>());
  } else if (node.is_object()) {
    for (auto it = node.begin(); it != node.end(); ++it)
      if (!kept_key(it.key())) walk_texts(it.value(), on_text);
  } else if (node.is_array()) {
    for (auto& element : node) walk_texts(element, on_text);
  }
}

}  // namespace

const std::span<const UnitEnglish> UNIT_EN_FALLBACK{kUnitEnFallback};
const std::span<const UnitEnglish> UNIT_EN_EXACT{kUnitEnExact};

// The index is built on the first call. The returned view points into the constant table, so it
// may be kept for the life of the program.
std::string_view unit_en_exact(std::string_view unit) {
  static const base::StaticIndex<UnitEnglish> index(kUnitEnExact, &UnitEnglish::unit);
  const UnitEnglish* row = index.find(unit);
  return row ? row->en : std::string_view();
}

std::string_view unit_en_fallback(std::string_view unit) {
  return lookup(UNIT_EN_FALLBACK, unit);
}

// The 美元 test keeps the exchange rate 元/美元 out, which would otherwise pass as a 元/ unit.
bool is_money_unit(std::string_view u) {
  return !u.empty() && u.find("美元") == std::string_view::npos &&
         (u.starts_with(kWan) || u.starts_with(kYuanPer));
}

std::string ccy_unit(std::string_view u, std::string_view wan, bool usd, std::string_view prefix) {
  if (!usd || !is_money_unit(u)) return std::string(u);
  if (u.starts_with(kWan)) return std::string(wan);
  std::string out(u);
  replace_first(out, kYuanPer, std::string(prefix) + "/");
  return out;
}

std::string ccy_unit_en(std::string_view u, std::string_view wan_en, bool usd, std::string_view /*prefix*/,
                        std::string_view code) {
  const std::string_view dict = schema::en(u);
  // A unit that is not money gets the dictionary's answer even when that is empty, whereas a money
  // unit below falls back to its own text.
  if (!is_money_unit(u)) return std::string(dict);
  if (!usd) return std::string(dict.empty() ? u : dict);
  if (u.starts_with(kWan)) return std::string(wan_en);
  const std::string to = std::string(code) + "/";
  // The dictionary form CNY/kWh becomes USD/kWh. Without an entry only the 元/ head is exchanged,
  // and the rest of the unit keeps its source wording.
  if (!dict.empty()) {
    std::string out(dict);
    replace_first(out, "CNY/", to);
    return out;
  }
  std::string out(u);
  replace_first(out, kYuanPer, to);
  return out;
}

const std::vector<std::string>& all_units() {
  static const std::vector<std::string> units = [] {
    // The set also drops duplicates, since many fields can share a unit and the extra units may
    // repeat them.
    std::set<std::string> set;  // byte order of UTF-8 is code-point order
    for (const auto& group : schema::GROUPS)
      for (const auto& field : group.fields)
        if (std::string text = schema::unit_text(field.unit_in()); !text.empty())
          set.emplace(std::move(text));
    for (auto u : kExtraUnits) set.emplace(u);
    return std::vector<std::string>(set.begin(), set.end());
  }();
  return units;
}

Json unit_map_with_packs(const std::vector<std::string>& units, std::string_view lang, std::string_view lang2,
                         std::string_view code, std::string_view cur_cn, const Json& main_pack,
                         const Json& sub_pack) {
  // The same tests decide in build_unit_map whether a second pack is read; a language admitted
  // here but not there would be translated with an empty pack.
  const bool with_sub = !(lang2.empty() || lang2 == "none" || lang2 == "zh" || lang2 == lang);
  Json out = Json::object();
  for (const auto& u : units) {
    std::string main = unit_text(u, main_pack, lang, code, cur_cn);
    std::string sub = with_sub ? unit_text(u, sub_pack, lang2, code, cur_cn) : std::string();
    // A second text equal to the first is sent as empty, so "sub" is filled only when it adds
    // something.
    if (sub == main) sub.clear();
    out[u] = {{"main", std::move(main)}, {"sub", std::move(sub)}};
  }
  return out;
}

Json build_unit_map(const std::filesystem::path& asset_base, const std::vector<std::string>& units,
                    std::string_view lang, std::string_view lang2, std::string_view code,
                    std::string_view cur_cn) {
  const Json main_pack = i18n_dict(asset_base, lang);
  const bool sub_pack_wanted = !(lang2.empty() || lang2 == "none" || lang2 == "zh");
  const Json sub_pack = sub_pack_wanted ? i18n_dict(asset_base, lang2) : Json::object();
  return unit_map_with_packs(units, lang, lang2, code, cur_cn, main_pack, sub_pack);
}

MoneyText::MoneyText(std::string_view code, std::string_view cn_prefix, std::string_view munit,
                     std::string_view munit_en, std::string_view lang)
    : prefix_(cn_prefix) {
  const bool english = lang == "en";
  const std::string c(code), p(cn_prefix);
  const std::string word = english ? c : p;
  // The 元 forms take the currency word of the interface language, the CNY forms always the code:
  // with USD and 美元, 元/kWh becomes 美元/kWh in Chinese and USD/kWh in English. Row order is
  // irrelevant, because the scan picks the longest match.
  table_ = {
      {"元/Wp", word + "/Wp"}, {"CNY/Wp", c + "/Wp"},   {"元/kWh", word + "/kWh"},
      {"CNY/kWh", c + "/kWh"}, {"元/Wh", word + "/Wh"}, {"CNY/Wh", c + "/Wh"},
      {"元/W", word + "/W"},   {"CNY/W", c + "/W"},     {"万元", std::string(english ? munit_en : munit)},
      {"人民币 k", c + " k"},  {"k CNY", "k " + c},     {"人民币", p},
  };
}

// Single left-to-right scan: the longest entry at each position is replaced and
// skipped; the display currency's own word is kept whole and skipped.
std::optional<std::string> MoneyText::operator()(std::string_view text) const {
  // Every entry and the currency word start with "C", "k" or a non-ASCII
  // character: figures and plain ASCII words are passed over at once.
  if (std::ranges::none_of(text, [](char c) { return c == 'C' || c == 'k' || (c & 0x80) != 0; }))
    return std::nullopt;
  // Created at the first replacement only, so a text without a match returns nullopt and costs no
  // copy. `copied` marks where the source text not yet written to `out` begins.
  std::optional<std::string> out;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::string_view at = text.substr(i);
    const Replacement* best = nullptr;
    // Longest wins: 元/Wp must not be taken as 元/W with a stray p, nor "人民币 k" as 人民币.
    for (const auto& r : table_)
      if (at.starts_with(r.from) && (best == nullptr || r.from.size() > best->from.size())) best = &r;
    // Keeps text that is already converted intact. In 美元/kWh the scan would otherwise reach 元/kWh
    // one character later and produce 美美元/kWh. Skipped text is not lost: `copied` stays put, so
    // the next append includes it.
    if (!prefix_.empty() && at.starts_with(prefix_) &&
        (best == nullptr || prefix_.size() >= best->from.size())) {
      i += prefix_.size();
      continue;
    }
    if (best == nullptr) {
      ++i;
      continue;
    }
    if (!out) out.emplace();
    out->append(text.substr(copied, i - copied));
    out->append(best->to);
    i += best->from.size();
    copied = i;
  }
  if (out) out->append(text.substr(copied));
  return out;
}

std::string localize_money_text(std::string_view text, std::string_view code, std::string_view cn_prefix,
                                std::string_view munit, std::string_view munit_en, std::string_view lang) {
  if (code == "CNY") return std::string(text);
  auto out = MoneyText(code, cn_prefix, munit, munit_en, lang)(text);
  return out ? *out : std::string(text);
}

void localize_money(Json& obj, std::string_view code, std::string_view cn_prefix, std::string_view munit,
                    std::string_view munit_en, std::string_view lang) {
  if (code == "CNY") return;
  // The table is built once and reused for the whole payload; localize_money_text builds it anew
  // for each text.
  const MoneyText money(code, cn_prefix, munit, munit_en, lang);
  walk_texts(obj, [&](std::string& text) {
    if (auto out = money(text)) text = std::move(*out);
  });
}

// Pass order matters for other currencies: this pass writes CNY forms, and MoneyText knows CNY/kWh
// but has no entry for "10K CNY". A replaced text also loses its surrounding spaces.
void localize_units_en(Json& obj) {
  walk_texts(obj, [](std::string& text) {
    if (auto en = unit_en_exact(base::trim(text)); !en.empty()) text = std::string(en);
  });
}

}  // namespace trevna::app
