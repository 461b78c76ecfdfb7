// Picking one language out of a bilingual text, and the English clean-up.
#include <string>
#include <vector>

#include "export/translate.h"
#include "export/translate_tables.h"
#include "export/utf8.h"

namespace trevna::xport {
namespace {

// An empty line counts as blank. The step is the decoded length, so a multi-byte white-space
// character is tested as one character.
bool blank(std::string_view line) {
  for (std::size_t i = 0; i < line.size();) {
    Utf8Char ch = decode_at(line, i);
    if (!is_space(ch.cp)) return false;
    i += ch.len;
  }
  return true;
}

bool match_ignore_case(std::string_view s, std::size_t at, std::string_view word) {
  if (s.size() - at < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k)
    if (base::ascii_lower(s[at + k]) != base::ascii_lower(word[k])) return false;
  return true;
}

// End positions of the white-space characters that follow `at`, nearest first,
// `at` itself included.
std::vector<std::size_t> space_run(std::string_view s, std::size_t at) {
  std::vector<std::size_t> ends{at};
  while (at < s.size()) {
    Utf8Char ch = decode_at(s, at);
    if (!is_space(ch.cp)) break;
    at += ch.len;
    ends.push_back(at);
  }
  return ends;
}

// The Chinese phrase followed (after optional white space) by its own English
// form, in any letter case, becomes the English form alone. The longest white
// space that still lets the English form match wins, as a greedy pattern would.
std::string drop_echoed_phrase(std::string_view s, const TextPair& p) {
  // p.zh must not be empty, or find would keep returning pos and the loop would not advance. With
  // the pair 参数 and Parameters, "参数 parameters: 5" becomes "Parameters: 5", in the letter case of
  // the table.
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = s.find(p.zh, pos)) != std::string_view::npos;) {
    const std::size_t after = hit + p.zh.size();
    auto ends = space_run(s, after);
    // Zero can stand for "no match" because a real match ends beyond the Chinese phrase, which
    // takes up at least one byte.
    std::size_t match_end = 0;
    for (auto it = ends.rbegin(); it != ends.rend(); ++it) {
      if (match_ignore_case(s, *it, p.en)) {
        match_end = *it + p.en.size();
        break;
      }
    }
    // Without an echo the phrase is copied as it is, left for the plain replacement in en_clean,
    // and the search resumes behind it.
    if (match_end == 0) {
      out.append(s.substr(pos, after - pos));
      pos = after;
      continue;
    }
    out.append(s.substr(pos, hit - pos));
    out.append(p.en);
    pos = match_end;
  }
  out.append(s.substr(pos));
  return out;
}

bool ascii_digit(char c) {
  return c >= '0' && c <= '9';
}

// "运营期 N 年" -> "operating period N years".
std::string operating_years(std::string_view s) {
  static constexpr std::string_view kHead = "运营期", kTail = "年";
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = s.find(kHead, pos)) != std::string_view::npos;) {
    // Only the furthest end is needed, as neither a digit nor 年 is white space. For "运营期 25 年" the
    // digits are "25" and i ends up on 年.
    std::size_t i = space_run(s, hit + kHead.size()).back();
    const std::size_t digits = i;
    while (i < s.size() && ascii_digit(s[i])) ++i;
    const std::size_t digits_end = i;
    i = space_run(s, i).back();
    // Both a digit and a following 年 are required. Otherwise, as in "运营期 25 月", just the head is
    // copied and the search goes on right after it.
    if (digits_end == digits || s.substr(i, kTail.size()) != kTail) {
      out.append(s.substr(pos, hit + kHead.size() - pos));
      pos = hit + kHead.size();
      continue;
    }
    out.append(s.substr(pos, hit - pos));
    out.append("operating period ").append(s.substr(digits, digits_end - digits)).append(" years");
    pos = i + kTail.size();
  }
  out.append(s.substr(pos));
  return out;
}

std::string delete_wide_chinese(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    Utf8Char ch = decode_at(s, i);
    if (!is_wide_chinese(ch.cp)) out.append(s.substr(i, ch.len));
    i += ch.len;
  }
  return out;
}

// The text is a view into the string given to pieces(), which must outlive the vector.
struct Piece {
  std::string_view text;
  bool space;
};

// The text cut into characters, each marked as white space or not.
std::vector<Piece> pieces(std::string_view s) {
  std::vector<Piece> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    Utf8Char ch = decode_at(s, i);
    out.push_back({s.substr(i, ch.len), is_space(ch.cp)});
    i += ch.len;
  }
  return out;
}

// No white space after "(" or before ")"; every ";" as "; "; runs of two or
// more white-space characters as one blank.
std::string tidy_spacing(std::string_view s) {
  const auto in = pieces(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < in.size();) {
    if (in[i].space) {
      std::size_t j = i;
      while (j < in.size() && in[j].space) ++j;
      const bool after_open = !out.empty() && out.back() == '(';
      const bool before_close_or_semi = j < in.size() && (in[j].text == ")" || in[j].text == ";");
      if (!after_open && !before_close_or_semi) {
        // A lone white-space character is copied as it stands, so a single tab stays a tab.
        if (j - i >= 2)
          out.push_back(' ');
        else
          out.append(in[i].text);
      }
      i = j;
      continue;
    }
    // For "a ;; b" the first ";" writes "; ", then the second takes that blank back and writes its
    // own, giving "a;; b". White space after the ";" is skipped so the blank is not doubled; a
    // blank left at the end of the text is removed by strip_ends.
    if (in[i].text == ";") {
      // Drop blanks already written before the ";" (after a "(" none are).
      while (!out.empty() && out.back() == ' ') out.pop_back();
      out.append("; ");
      ++i;
      while (i < in.size() && in[i].space) ++i;
      continue;
    }
    out.append(in[i].text);
    ++i;
  }
  return out;
}

// Strips white space, ";" and "," from both ends.
std::string_view strip_ends(std::string_view s) {
  const auto strippable = [](char32_t cp) { return is_space(cp) || cp == ';' || cp == ','; };
  while (!s.empty()) {
    Utf8Char ch = decode_at(s, 0);
    if (!strippable(ch.cp)) break;
    s.remove_prefix(ch.len);
  }
  while (!s.empty()) {
    // Steps back over UTF-8 continuation bytes (10xxxxxx) to the start of the last character, so a
    // three-byte one such as U+3000 is tested and removed whole.
    std::size_t at = s.size() - 1;
    while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
    if (!strippable(decode_at(s, at).cp)) break;
    s.remove_suffix(s.size() - at);
  }
  return s;
}

// Only ASCII counts: a text of Greek letters or punctuation alone gives false.
bool has_letter_or_digit(std::string_view s) {
  for (char c : s)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || ascii_digit(c)) return true;
  return false;
}

}  // namespace

// From "全投资 IRR\nProject IRR", "en" picks "Project IRR" and any other lang picks "全投资 IRR". Blank
// lines are dropped and the kept ones joined by line breaks. No fitting line gives nullopt rather
// than an empty string.
std::optional<std::string> pick_bilingual(std::string_view s, std::string_view lang) {
  const bool want_english = lang == "en";
  std::string out;
  bool any = false;
  std::size_t pos = 0;
  while (pos <= s.size()) {
    std::size_t end = s.find('\n', pos);
    if (end == std::string_view::npos) end = s.size();
    std::string_view line = s.substr(pos, end - pos);
    pos = end + 1;
    if (blank(line) || has_wide_chinese(line) == want_english) continue;
    if (any) out.push_back('\n');
    out.append(line);
    any = true;
  }
  if (!any) return std::nullopt;
  return out;
}

std::string en_clean(std::string_view s) {
  std::string t(s);
  // Echoes go first: once 参数 is replaced, "参数 Parameters" would read "Parameters Parameters".
  // operating_years also comes before the plain replacement, which could otherwise rewrite the 运营期
  // or 年 it looks for.
  for (const auto& p : en_sorted()) t = drop_echoed_phrase(t, p);
  t = operating_years(t);
  for (const auto& p : en_sorted()) t = replace_all(t, p.zh, p.en);

  static constexpr TextPair kPunctuation[] = {
      {"\u3000｜\u3000", " | "},
      {"｜", " | "},
      {"；", "; "},
      {"，", ", "},
      {"：", ": "},
      {"。", ". "},
      {"（", " ("},
      {"）", ") "},
      {"＋", " + "},
      {"＝", " = "},
      {"\u3000", " "},
      {"——", " — "},
  };
  // This can double blanks, as when "A， B" becomes "A,  B"; tidy_spacing later reduces them to
  // one.
  for (const auto& p : kPunctuation) t = replace_all(t, p.zh, p.en);

  t = delete_wide_chinese(t);
  // strip_ends returns a view into the temporary string from tidy_spacing, so it is copied within
  // the same statement.
  t = std::string(strip_ends(tidy_spacing(t)));
  // When the clean-up leaves nothing readable, the caller gets the untouched input instead of an
  // empty or punctuation-only text.
  if (!has_letter_or_digit(t)) return std::string(s);
  return t;
}

}  // namespace trevna::xport
