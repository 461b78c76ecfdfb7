// The interface languages and the reading of a language setting: the form
// keeps a language as its label ("English 英语 (en)"), the program works with
// its code.
#pragma once

#include <string>
#include <string_view>

namespace trevna::base {

struct Language {
  std::string_view label;  // own name, Chinese name, code in brackets
  std::string_view code;
};

// The 17 interface languages.
// clang-format off
inline constexpr Language INTERFACE_LANGUAGES[] = {
    {"中文 (zh)", "zh"},
    {"繁體中文 (zh-TW)", "zh-TW"},
    {"English 英语 (en)", "en"},
    {"Русский 俄语 (ru)", "ru"},
    {"Español 西班牙语 (es)", "es"},
    {"日本語 日语 (ja)", "ja"},
    {"ไทย 泰语 (th)", "th"},
    {"Bahasa Indonesia 印尼语 (id)", "id"},
    {"Tiếng Việt 越南语 (vi)", "vi"},
    {"ខ្មែរ 高棉语 (km)", "km"},
    {"မြန်မာ 缅甸语 (my)", "my"},
    {"ລາວ 老挝语 (lo)", "lo"},
    {"Қазақша 哈萨克语 (kk)", "kk"},
    {"Кыргызча 吉尔吉斯语 (ky)", "ky"},
    {"Oʻzbekcha 乌兹别克语 (uz)", "uz"},
    {"Тоҷикӣ 塔吉克语 (tg)", "tg"},
    {"العربية 阿拉伯语 (ar)", "ar"},

};
// clang-format on

// The second-language choice that shows one language only.
inline constexpr Language NO_SECOND_LANGUAGE = {"无（单语言）", "none"};

// The language code of a setting: the code of a language's label (the label of
// NO_SECOND_LANGUAGE gives "none"), else a code in brackets at the end ("(en)"
// or "（en）"), else the setting itself when it is a code (2-5 letters or
// "-"), else `fallback`. White space around the setting does not count.
std::string language_code(std::string_view setting, std::string_view fallback);

}  // namespace trevna::base
