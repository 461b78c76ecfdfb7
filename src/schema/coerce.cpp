/*
 * Converts between the texts of the form and the typed values of the engine. Inwards,
 * coerce_params takes each key that find_field knows, turns its value into trimmed text and lets
 * the field's kind choose between coerce_choice, read_number and the plain text. Outwards,
 * display_value uses the same kinds to get the form text back. Percent fields are divided by 100
 * on the way in and multiplied by 100 on the way out. A bad value throws InputError, and since the
 * result is a local object the caller never receives half a set.
 */
#include "schema/coerce.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "base/errors.h"
#include "base/json.h"
#include "base/text.h"
#include "base/utf8.h"
#include "schema/choices.h"
#include "schema/fields.h"
#include "schema/format.h"

namespace trevna::schema {
namespace {

// Carries the key and the offending text both in the message and as structured arguments. Being
// noreturn, it can end coerce_choice, which has no return after it.
[[noreturn]] void invalid(std::string_view key, std::string_view text) {
  throw InputError("ValueError", "「" + param_label(key) + "」取值无效：" + std::string(text),
                   "invalid_choice", Json{{"key", key}, {"value", text}});
}

// Callers pass the text as typed, not the normalised one, so that users recognise their own input
// in the message.
[[noreturn]] void not_a_number(std::string_view key, std::string_view text) {
  throw InputError("ValueError", "「" + param_label(key) + "」不是有效数字：" + std::string(text),
                   "not_a_number", Json{{"key", key}, {"value", text}});
}

// The number typed into a form as plain ASCII: full-width digits, signs, point,
// comma and percent sign become their ASCII forms; surrounding blanks go; in a
// percent field a trailing "%" goes; comma thousands separators go when they
// group the integer part by threes ("1,234.5", not "1,23"). nullopt when the
// separators are misplaced or a "%" appears where it does not belong.
std::optional<std::string> plain_number_text(std::string_view text, bool percent) {
  std::string ascii;
  ascii.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes above 0x7F are negative where char is signed and would never equal 0xEF or 0xE2
    // without this cast.
    const auto c = static_cast<unsigned char>(text[i]);
    // U+FF01..U+FF5E (full-width ASCII) is EF BC 81..EF BD 9E; U+2212 (minus) is E2 88 92.
    if (c == 0xEF && i + 2 < text.size()) {
      const auto c1 = static_cast<unsigned char>(text[i + 1]);
      const auto c2 = static_cast<unsigned char>(text[i + 2]);
      if ((c1 == 0xBC && c2 >= 0x81 && c2 <= 0xBF) || (c1 == 0xBD && c2 >= 0x80 && c2 <= 0x9E)) {
        // For example "５" is U+FF15, bytes EF BC 95: the offset is 0x15, and adding 0x20 gives
        // 0x35, the ASCII "5".
        const unsigned offset = (c1 == 0xBC ? 0x00u : 0x40u) + (c2 - 0x80u);  // code point - U+FF00
        ascii.push_back(static_cast<char>(offset + 0x20u));
        // Skips the two continuation bytes; the loop's own increment skips the first.
        i += 2;
        continue;
      }
    }
    if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x88 &&
        static_cast<unsigned char>(text[i + 2]) == 0x92) {
      ascii.push_back('-');
      i += 2;
      continue;
    }
    ascii.push_back(static_cast<char>(c));
  }
  std::string_view v = base::trim(ascii);
  // Removes one sign only, so "7 %" becomes "7" while "7%%" keeps a "%" that read_number then
  // refuses.
  if (percent && !v.empty() && v.back() == '%') v = base::trim(v.substr(0, v.size() - 1));
  std::string out(v);
  const std::size_t first_comma = out.find(',');
  if (first_comma == std::string::npos) return out;
  // The integer part: one to three digits, then groups of a comma and exactly three digits.
  const std::size_t start = (out[0] == '+' || out[0] == '-') ? 1 : 0;
  // Without a point or exponent find_first_of returns npos, the largest size, and min turns that
  // into the length of the text.
  const std::size_t end = std::min(out.find_first_of(".eE", start), out.size());
  // Refuses a text whose first comma comes after the integer part, such as "1.2,3".
  if (first_comma > end) return std::nullopt;
  std::size_t group = 0;
  for (std::size_t i = start; i < end; ++i) {
    if (out[i] == ',') {
      // In "1,234,567" the count is 1 at the first comma and 3 at the second. ",123" fails with an
      // empty first group, "1234,567" with four digits in it.
      if (group == 0 || (i > first_comma && group != 3) || (i == first_comma && group > 3))
        return std::nullopt;
      group = 0;
    } else if (std::isdigit(static_cast<unsigned char>(out[i]))) {
      ++group;
    } else {
      return std::nullopt;
    }
  }
  // The last group has no comma behind it to trigger the check, so "1,23" is caught here with a
  // count of 2.
  if (group != 3) return std::nullopt;
  std::string plain;
  for (char ch : out)
    if (ch != ',') plain.push_back(ch);
  return plain;
}

// A decimal number with optional sign, fraction and exponent, in the tolerant
// form that plain_number_text accepts.
double read_number(std::string_view key, std::string_view typed, bool percent = false) {
  const std::optional<std::string> plain = plain_number_text(typed, percent);
  if (!plain) not_a_number(key, typed);
  const std::string_view text = *plain;
  std::string_view digits = text;
  bool negative = false;
  // std::from_chars takes no leading "+", so the sign is removed by hand and applied to the result
  // at the end.
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // Only digits, a point and an exponent: rules out "inf", "nan", hex and a second sign.
  if (digits.empty() || !(std::isdigit(static_cast<unsigned char>(digits.front())) || digits.front() == '.'))
    not_a_number(key, typed);
  double value = 0.0;
  auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::general);
  // The whole text must be used up: "12abc" stops early and is refused. This comes before the
  // range test, so trailing rubbish is reported as no number even when the digits overflow.
  if (end != digits.data() + digits.size()) not_a_number(key, typed);
  if (ec == std::errc::result_out_of_range) {
    // Too small to represent reads as zero; too large is no usable number.
    std::size_t e = digits.find_first_of("eE");
    // The sign of the exponent tells the two cases apart: "1e-400" reads as 0, "1e400" is refused.
    if (e == std::string_view::npos || e + 1 >= digits.size() || digits[e + 1] != '-')
      throw InputError("ValueError", "「" + param_label(key) + "」数值超出范围：" + std::string(typed),
                       "too_large", Json{{"key", key}, {"value", typed}});
    value = 0.0;
  } else if (ec != std::errc()) {
    not_a_number(key, typed);
  }
  return negative ? -value : value;
}
// Lists from kChoices match by label alone: "光伏" gives "pv", but "pv" itself is refused. The
// cost-of-capital keys are handled first because they follow looser rules.
Json coerce_choice(std::string_view key, std::string_view text) {
  if (key == "wacc_country" || key == "wacc_sector") return std::string(text);
  if (key == "wacc_ccy") {
    if (text == "CNY" || text == "人民币 RMB") return "CNY";
    if (text == "USD" || text == "美元 USD") return "USD";
    if (text == "LOCAL" || text == "本国货币 Local") return "LOCAL";
    invalid(key, text);
  }
  if (key == "rd_method") {
    if (text == "1" || text == "是" || text == "是（合成评级法）") return 1;
    if (text == "0" || text == "否" || text == "否（投资人指定）") return 0;
    invalid(key, text);
  }
  if (const Choice* choice = find_choice(key))
    for (const auto& option : choice->options)
      if (option.label == text) return option.value.json();
  invalid(key, text);
}

}  // namespace

// Null becomes an empty text and so counts as a field left blank; the nullopt for arrays and
// objects is what coerce_params reports as invalid.
std::optional<std::string> scalar_text(const Json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return v.dump();
  if (v.is_number_float()) return fmt_shortest(v.get<double>());
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_null()) return std::string();
  return std::nullopt;
}

double form_unit(std::string_view key) {
  return param_kind(key) == "pct" ? 100.0 : 1.0;
}

std::string_view param_kind(std::string_view key) {
  const Field* f = find_field(key);
  return kind_name(f ? f->kind : FieldKind::Float);
}

std::string param_label(std::string_view key) {
  const Field* f = find_field(key);
  return std::string(f ? f->label : key);
}

std::string display_value(std::string_view key, const Json& value) {
  std::string as_text = scalar_text(value).value_or(value.dump());
  // Must come before the switch, or the Choice branch would replace the code with a label.
  if (is_wacc_select_key(key)) return as_text;
  const Field* f = find_field(key);
  const FieldKind kind = f ? f->kind : FieldKind::Float;
  switch (kind) {
    case FieldKind::Choice: {
      const Choice* choice = find_choice(key);
      if (!choice || choice->options.empty()) return as_text;
      for (const auto& option : choice->options)
        if (option.value.str() == as_text) return std::string(option.label);
      return std::string(choice->options.front().label);
    }
    case FieldKind::Pct:
      // 0.07 * 100.0 is not exactly 7 in binary; the six significant digits of fmt_general hide
      // the remainder.
      if (value.is_number()) return fmt_general(value.get<double>() * 100.0);
      return as_text;
    case FieldKind::Text:
      return as_text;
    case FieldKind::Int:
    case FieldKind::Float:
      // Integers skip this branch and keep all their digits.
      if (value.is_number_float()) return fmt_general(value.get<double>());
      return as_text;
  }
  return as_text;
}

Json coerce_params(const Json& raw) {
  if (raw.is_null()) return Json::object();
  if (!raw.is_object())
    throw InputError("TypeError", "参数集应为 JSON 对象", "param.set_not_object", Json::object());
  Json out = Json::object();
  for (const auto& [key, value] : raw.items()) {
    const Field* field = find_field(key);
    // Unknown keys leave before their value is looked at, so even an array under such a key raises
    // no error.
    if (!field) continue;
    std::optional<std::string> full = scalar_text(value);
    if (!full) invalid(key, base::dump_json(value));
    // Texts end up in payloads and files as JSON, which must be valid UTF-8.
    if (!base::valid_utf8(*full))
      throw InputError("ValueError", "「" + param_label(key) + "」含有无效的文字编码", "invalid_text",
                       Json{{"key", key}});
    const std::string_view text = base::trim(*full);
    const FieldKind kind = field->kind;
    // A blank number is left out, a blank text is kept as "", and a blank choice goes on to
    // coerce_choice, where a list without an empty label refuses it.
    if (text.empty() && kind != FieldKind::Text && kind != FieldKind::Choice) continue;
    switch (kind) {
      case FieldKind::Choice:
        out[key] = coerce_choice(key, text);
        break;
      case FieldKind::Text:
        out[key] = std::string(text);
        break;
      case FieldKind::Int: {
        // Fractions are cut towards zero: "3.9" gives 3 and "-3.9" gives -3.
        const double v = std::trunc(read_number(key, text));
        // Checked before the cast, because converting a double outside the range of int is
        // undefined behaviour.
        if (!(std::fabs(v) <= static_cast<double>(std::numeric_limits<int>::max())))
          throw InputError("ValueError", "「" + param_label(key) + "」数值超出范围：" + std::string(text),
                           "too_large", Json{{"key", key}, {"value", text}});
        out[key] = static_cast<int>(v);
        break;
      }
      case FieldKind::Pct:
        // The percent flag allows a trailing sign, so "7" and "7%" both store 0.07.
        out[key] = read_number(key, text, true) / 100.0;
        break;
      case FieldKind::Float:
        out[key] = read_number(key, text);
        break;
    }
  }
  return out;
}

}  // namespace trevna::schema
