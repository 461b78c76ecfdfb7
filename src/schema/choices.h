// Choice lists of the form, interface languages and display currencies.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/language.h"

namespace trevna::schema {

// The engine value a choice label stands for: a text or an integer code.
struct ChoiceValue {
  std::string_view text;
  int number = 0;
  bool is_number = false;

  static constexpr ChoiceValue of_text(std::string_view t) { return {t, 0, false}; }
  static constexpr ChoiceValue of_number(int n) { return {{}, n, true}; }

  // The value written as text ("pv", "2").
  std::string str() const;
  Json json() const;
};

struct ChoiceOption {
  std::string_view label;
  ChoiceValue value;
};

struct Choice {
  std::string_view key;
  std::span<const ChoiceOption> options;  // in the order the form offers them
};

// The 22 choice keys, each with its labels in order.
extern const std::span<const Choice> CHOICES;
// The choice list of a key, or nullptr.
const Choice* find_choice(std::string_view key);

using base::Language;
// The 17 interface languages.
extern const std::span<const Language> UI_LANGS;
// "无（单语言）" (none) followed by the 17 interface languages.
extern const std::span<const Language> UI_LANG2;

struct Currency {
  std::string_view label;   // Chinese name, a space, the code
  std::string_view code;    // ISO 4217
  std::string_view cn;      // Chinese money unit: "万" + prefix
  std::string_view en;      // English money unit: "10K " + code
  std::string_view prefix;  // the currency word that replaces "元" in price units
};
// The 74 display currencies in list order.
extern const std::span<const Currency> CCY_LIST;
// Their codes, in the same order.
extern const std::span<const std::string_view> CCY_CODES;
// The currency of a code (the code -> record map), or nullptr.
const Currency* find_currency(std::string_view code);

}  // namespace trevna::schema
