/*
 * Turns the Chinese or bilingual texts of the sheets into the language or languages of a workbook
 * variant. make_translator returns a callable: with pair codes it sends each text through tr_pair,
 * which asks text_in for one language at a time; without them make_tr works from the built-in
 * dictionaries, the line picker and OpenCC. The pair path also draws on language packs, which
 * pack_table reads from disk once per folder and code and keeps until the process ends. Lookups
 * hand out views into those tables, and an empty view means "no translation" throughout.
 */
#include "export/translate.h"

#include <opencc/opencc.h>

#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "base/bounded_read.h"
#include "base/errors.h"
#include "base/json.h"
#include "base/json_parse.h"
#include "base/text.h"
#include "export/translate_tables.h"
#include "export/utf8.h"
#include "schema/dictionary.h"
#include "schema/table_names.h"

namespace trevna::xport {
namespace {

// A language pack is some 200 kB; one beyond this is not one.
constexpr std::size_t kMaxPackBytes = std::size_t{1} << 20;

// The empty code is the default language: Chinese.
bool is_chinese_code(std::string_view code) {
  return code.empty() || schema::is_chinese(code);
}

// A pack that can't be read gives an empty table, the same as a pack without entries; values that
// aren't strings are skipped one by one.
PackTable read_pack(const std::filesystem::path& dir, std::string_view code) {
  PackTable table;
  if (std::optional<Json> doc = read_language_pack(dir, code))
    for (const auto& [key, value] : doc->items())
      if (value.is_string()) table.emplace(key, value.get<std::string>());
  return table;
}

// The view points into `table`, so the table must outlive it. A missing key and an entry with
// empty text look the same to the caller.
std::string_view lookup(const PackTable& table, std::string_view s) {
  auto it = table.find(std::string(s));
  return it == table.end() ? std::string_view{} : std::string_view(it->second);
}

// Whether `s` continues at `at`, after optional white space, with `word`
// (ASCII letters compared without case).
bool followed_by(std::string_view s, std::size_t at, std::string_view word) {
  while (at < s.size()) {
    Utf8Char ch = decode_at(s, at);
    if (!is_space(ch.cp)) break;
    at += ch.len;
  }
  if (s.size() - at < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    char a = s[at + k], b = word[k];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// Each maximal run of ideographs replaced by its whole translation when there
// is one; a run is never split, so a partly known run stays as it is.
template <typename Translate>
std::string piecewise(std::string_view s, Translate translate) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    Utf8Char ch = decode_at(s, i);
    if (!is_ideograph(ch.cp)) {
      out.append(s.substr(i, ch.len));
      i += ch.len;
      continue;
    }
    std::size_t end = i;
    while (end < s.size()) {
      Utf8Char next = decode_at(s, end);
      if (!is_ideograph(next.cp)) break;
      end += next.len;
    }
    std::string_view run = s.substr(i, end - i);
    std::string_view done = translate(run);
    if (done.empty()) {
      out.append(run);
    } else if (!followed_by(s, end, done)) {
      // A run already followed by its own translation ("光伏组件 PV Modules")
      // is dropped rather than translated twice.
      out.append(done);
    } else {
      while (end < s.size() && is_space(decode_at(s, end).cp)) end += decode_at(s, end).len;
    }
    // When the run was dropped, `end` is already past the white space behind it, so the loop goes
    // on at the translation and copies it with the text's own capitals: "光伏组件 PV Modules" gives
    // "PV Modules".
    i = end;
  }
  return out;
}

// Owns one OpenCC converter. opencc_open reports failure as -1 rather than null, hence the test in
// ok(); copying is deleted so that the handle is closed once.
struct OpenccHandle {
  opencc_t handle = reinterpret_cast<opencc_t>(-1);
  OpenccHandle() : handle(opencc_open(OPENCC_DEFAULT_CONFIG_SIMP_TO_TRAD)) {}
  ~OpenccHandle() {
    if (ok()) opencc_close(handle);
  }
  OpenccHandle(const OpenccHandle&) = delete;
  OpenccHandle& operator=(const OpenccHandle&) = delete;
  bool ok() const { return handle != reinterpret_cast<opencc_t>(-1) && handle != nullptr; }
};

// Opened on the first call and shared from then on. A failed open is kept as well and not tried
// again.
const OpenccHandle& converter() {
  static const OpenccHandle instance;
  return instance;
}

// Keeps the order of first appearance, so the first code that yields a text decides where its line
// stands.
void keep_unique(std::vector<std::string>& kept, std::string value) {
  if (value.empty()) return;
  for (const auto& k : kept)
    if (k == value) return;
  kept.push_back(std::move(value));
}

// The separator depends on `out` being non-empty, which works because keep_unique lets no empty
// string in.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) {
    if (!out.empty()) out.push_back('\n');
    out += l;
  }
  return out;
}

const std::vector<std::string>& default_pair_codes() {
  static const std::vector<std::string> codes{"zh", "en"};
  return codes;
}

}  // namespace

std::string bi_cell(std::string_view s) {
  return schema::bi(s);
}

// The schema dictionary wins; the extra table is asked only when that has no entry.
std::string_view english_of(std::string_view s) {
  std::string_view english = schema::en(s);
  return english.empty() ? en_extra(s) : english;
}

bool traditional_available() {
  return converter().ok();
}

// Returns the text unchanged when the converter is missing or the conversion fails, so a sheet is
// still written, in the characters it came with.
std::string to_tw(std::string_view s) {
  const auto& cc = converter();
  if (!cc.ok() || s.empty()) return std::string(s);
  char* converted = opencc_convert_utf8(cc.handle, s.data(), s.size());
  if (converted == nullptr) return std::string(s);
  std::string out(converted);
  // The buffer was allocated by OpenCC and has to go back through its own function, after the copy
  // above.
  opencc_convert_utf8_free(converted);
  return out;
}

std::optional<Json> read_language_pack(const std::filesystem::path& dir, std::string_view code) {
  // The code becomes part of a file name, so it must pass as a plain stem before the path is
  // built.
  if (!base::is_file_stem(code)) return std::nullopt;
  // A pack is a file like any other: read only when regular, within the bounds of outside input.
  const base::BoundedRead read = base::read_regular_file(
      dir / std::filesystem::path(std::u8string(code.begin(), code.end()) + u8".json"), kMaxPackBytes);
  if (!read.ok()) return std::nullopt;
  Json doc;
  try {
    doc = base::parse_json(read.text, {.max_bytes = kMaxPackBytes});
  } catch (const InputError&) {
    return std::nullopt;
  }
  // read_pack walks the document as key and text pairs, which only an object provides.
  if (!doc.is_object()) return std::nullopt;
  return doc;
}

// The returned reference stays valid after the lock is released: entries are never erased and a
// map doesn't move its nodes. A pack that was absent is cached as an empty table, so a file added
// later isn't noticed by the running process.
const PackTable& pack_table(const std::filesystem::path& dir, std::string_view code) {
  static const PackTable empty;
  if (dir.empty() || !base::is_file_stem(code)) return empty;
  static std::mutex mutex;
  static std::map<std::pair<std::string, std::string>, std::shared_ptr<const PackTable>> cache;
  auto key = std::make_pair(dir.string(), std::string(code));
  {
    std::lock_guard lock(mutex);
    if (auto it = cache.find(key); it != cache.end()) return *it->second;
  }
  // Read without the lock, so a slow disk doesn't hold up other lookups. Two threads may both read
  // the same pack; emplace keeps the first table and both return that one.
  auto table = std::make_shared<const PackTable>(read_pack(dir, code));
  std::lock_guard lock(mutex);
  return *cache.emplace(std::move(key), std::move(table)).first->second;
}

std::string_view pack_text(const std::filesystem::path& dir, std::string_view code, std::string_view s) {
  return lookup(pack_table(dir, code), s);
}

// Tries the whole text in the pack, then in the English dictionary, and only then run by run.
// Simplified Chinese returns before any pack is read. A language whose pack lacks a text thus
// shows the dictionary's English before a partly translated mixture.
std::string text_in(std::string_view code, std::string_view s, const std::filesystem::path& packs) {
  std::string out;
  if (code.empty() || code == "zh" || code == "zh-CN") {
    out = s;
  } else if (code == "zh-TW") {
    // The pack's own form, else the converted text: a Traditional Chinese
    // line stays Chinese even where the pack has no entry.
    std::string_view own = lookup(pack_table(packs, code), s);
    out = own.empty() ? to_tw(s) : std::string(own);
  } else if (std::string_view own = lookup(pack_table(packs, code), s); !own.empty()) {
    out = own;
  } else if (std::string_view english = english_of(s); !english.empty() && english != s) {
    out = english;
  } else if (has_ideograph(s)) {
    // Runs are translated from one source only: the dictionary for "en", the pack for other codes,
    // so that pieces of English don't end up inside another language's text.
    if (code == "en") {
      out = piecewise(s, english_of);
    } else {
      const PackTable& table = pack_table(packs, code);
      out = piecewise(s, [&](std::string_view run) { return lookup(table, run); });
    }
    if (out.empty()) out = s;
  } else {
    out = s;
  }
  return out;
}

std::string tr_pair(std::string_view s, std::span<const std::string> codes,
                    const std::filesystem::path& packs) {
  std::span<const std::string> wanted = codes;
  std::vector<std::string> filtered;
  for (const auto& c : codes)
    if (!c.empty() && c != "none") filtered.push_back(c);
  // `wanted` is only a view, of `filtered` or of the static default list, and both outlive the
  // loop. {"en", "none"} leaves English alone; {"none", ""} leaves nothing and becomes Chinese and
  // English.
  wanted = filtered.empty() ? std::span<const std::string>(default_pair_codes()) : filtered;

  // A bilingual text (Chinese lines and English lines) gives each language
  // once: Chinese codes take its Chinese lines, as the Chinese variants do;
  // other codes take a whole-text translation when one exists, else the
  // translation of the Chinese lines when that leaves no Chinese, else the
  // English lines.
  std::optional<std::string> chinese = pick_bilingual(s, "zh");
  std::optional<std::string> english = pick_bilingual(s, "en");
  const bool bilingual = chinese && english;

  std::vector<std::string> kept;
  for (const auto& code : wanted) {
    if (!bilingual) {
      keep_unique(kept, text_in(code, s, packs));
    } else if (is_chinese_code(code)) {
      keep_unique(kept, text_in(code, *chinese, packs));
    } else if (!lookup(pack_table(packs, code), s).empty() || !english_of(s).empty()) {
      keep_unique(kept, text_in(code, s, packs));
    } else {
      std::string r = text_in(code, *chinese, packs);
      // For "装机容量\nInstalled capacity" and a code whose pack doesn't know the text, a result that
      // still has ideographs is discarded and the English line is used. Two such codes give the
      // same line, which keep_unique writes once.
      keep_unique(kept, has_ideograph(r) ? text_in(code, *english, packs) : std::move(r));
    }
  }
  return join_lines(kept);
}

// `title` matters for "bi" only, where other cells pass through untouched. A code not named here,
// including "pair" without codes, gets the Chinese lines unconverted.
Translator make_tr(std::string_view lang) {
  if (lang == "bi") {
    return [](std::string_view s, bool title) { return title ? bi_cell(s) : std::string(s); };
  }
  if (lang == "en") {
    return [](std::string_view s, bool) {
      std::string out;
      if (std::string_view whole = english_of(s); !whole.empty()) {
        out = whole;
      } else {
        // Held in a variable because en_clean receives a view into it. A text that isn't found
        // whole and has no English lines is passed on as it stands.
        std::optional<std::string> lines = pick_bilingual(s, "en");
        out = en_clean(lines ? std::string_view(*lines) : s);
      }
      return out;
    };
  }
  // Worked out now and captured as a bool, since `lang` is a view that may be gone when the
  // translator runs.
  const bool traditional = lang == "zh-TW";
  return [traditional](std::string_view s, bool) {
    std::optional<std::string> lines = pick_bilingual(s, "zh");
    std::string out = lines ? std::move(*lines) : std::string(s);
    return traditional ? to_tw(out) : out;
  };
}

// The returned callable owns its copies of the codes and the folder, so it can outlive the
// caller's arguments.
Translator make_translator(std::string_view lang, std::vector<std::string> codes,
                           std::filesystem::path packs) {
  if (lang == "pair" && !codes.empty()) {
    return [codes = std::move(codes), packs = std::move(packs)](std::string_view s, bool) {
      return tr_pair(s, codes, packs);
    };
  }
  return make_tr(lang);
}

}  // namespace trevna::xport
