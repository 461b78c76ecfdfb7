/*
 * Holds the message table and turns a message with its arguments into text. message_text_in picks
 * the template for the language, and slot_values turns each argument into the text of its slot
 * before the template is filled. An argument may itself be a message, in which case the two
 * functions call each other until the innermost one is rendered. message_ref and label_arg build
 * such arguments, and message_error makes an input error that keeps both the text and the parts it
 * was made from.
 */
#include "schema/messages.h"

#include <algorithm>
#include <iterator>

#include "base/template.h"
#include "schema/coerce.h"
#include "schema/dictionary.h"
#include "schema/format.h"
#include "schema/table_names.h"
#include "schema/units.h"

namespace trevna::schema {
namespace {

// Takes from each row just the constant's name, so the table is a list of the constants that the
// header made from the same rows. The two cannot differ in content or order.
#define TREVNA_MESSAGE_ROW(name, code, zh, en) msg::name,
constexpr Message kCatalog[] = {TREVNA_MESSAGES(TREVNA_MESSAGE_ROW)};
#undef TREVNA_MESSAGE_ROW

// A local static, so that it exists whenever it is first needed, even during the initialisation of
// other statics, and the returned reference stays valid.
const Json& no_pack() {
  static const Json empty = Json::object();
  return empty;
}

// A figure argument {number, decimals, percent | u}: the number with its
// decimals, then "%" or a space and the unit's text.
std::string figure_text(const Json& arg, double number, std::string_view lang, const Json& pack) {
  // Missing or non-integer decimals count as 2. Others are held to 0 to 17, so an argument of 40
  // is formatted with 17 and one of -1 with 0.
  const Json& digits = base::member(arg, "decimals");
  const int decimals = digits.is_number_integer() ? std::clamp(digits.get<int>(), 0, 17) : 2;
  // The percent flag wins over a unit: with both given, u is not looked at. Just the JSON value
  // true counts, not 1 or "true".
  if (base::member(arg, "percent") == true) return fmt_pct(number, decimals);
  std::string text = fmt_num(number, decimals);
  // An absent or unreadable descriptor leaves the bare number, and a unit without a text adds no
  // trailing space.
  if (const std::optional<Unit> unit = unit_from_json(base::member(arg, "u"))) {
    const std::string word = unit_text_in(*unit, lang, pack);
    if (!word.empty()) text += " " + word;
  }
  return text;
}

// The arguments as the template of `lang` reads them: lists joined, messages
// rendered, names and units in the language, the label of "key" added.
Json slot_values(const Json& args, std::string_view lang, const Json& pack) {
  // Arguments that are not an object fill no slots; the result is still an object, as the template
  // filler expects one.
  if (!args.is_object()) return Json::object();
  const bool chinese = is_chinese(lang);
  Json out = Json::object();
  // An object is taken for the first shape that fits, tested in the order message, figure, name,
  // unit. An object with several of these members is therefore rendered by the earliest of them,
  // and changing the order changes the text.
  for (const auto& [name, value] : args.items()) {
    // Lists are joined with the separator of the language: ["A", "B"] becomes "A、B" in Chinese and
    // "A, B" otherwise. Items that are not texts are written as JSON.
    if (value.is_array()) {
      std::string joined;
      for (const Json& item : value) {
        if (!joined.empty()) joined += chinese ? "、" : ", ";
        joined += item.is_string() ? item.get<std::string>() : item.dump();
      }
      out[name] = std::move(joined);
    } else if (value.is_null()) {
      // Null becomes an empty text, which is what lets a problem of a field without a unit use the
      // same template.
      out[name] = "";
    } else if (!value.is_object()) {
      // Plain texts, numbers and booleans are handed on as they are.
      out[name] = value;
    } else if (const Message* nested = base::member(value, "code").is_string()
                                           ? find_message(value["code"].get<std::string>())
                                           : nullptr) {
      // Rendered in the same language and with the same pack, but from its own arguments; it does
      // not see those of the outer message. "market.not_updated" with the reason {code:
      // "market.no_yield"} reads "Market data not updated: Could not get the 10-year government
      // bond yield". A code that is not in the catalog is no message, and the tests below get
      // their turn.
      out[name] = message_text_in(*nested, base::member(value, "args"), lang, pack);
    } else if (const Json& number = base::member(value, "number"); number.is_number()) {
      out[name] = figure_text(value, number.get<double>(), lang, pack);
    } else if (const Json& zh = base::member(value, "label"); zh.is_string()) {
      const Json& english = base::member(value, "label_en");
      // Copied into a string within this statement, because the English text passed in is a
      // temporary that is gone at the end of it.
      out[name] = std::string(pair_text_in(zh.get_ref<const std::string&>(),
                                           english.is_string() ? english.get_ref<const std::string&>() : "",
                                           lang, pack));
    } else if (base::member(value, "unit").is_string()) {
      // A descriptor that cannot be read leaves the slot empty instead of showing its JSON.
      const std::optional<Unit> unit = unit_from_json(value);
      out[name] = unit ? unit_text_in(*unit, lang, pack) : std::string();
    } else {
      out[name] = value;
    }
  }
  // In Chinese the unit follows the range directly.
  if (lang == "zh" && out.contains("range") && out["range"].is_string()) {
    // The loop above has already turned the unit into text, and a null unit into an empty one. A
    // range of "1–25" with the unit "年" becomes "1–25 年"; an empty unit changes nothing. "range"
    // exists at this point, so the assignment inserts no member and the reference to the unit
    // stays good.
    const Json& unit = base::member(out, "unit");
    if (unit.is_string() && !unit.get<std::string>().empty())
      out["range"] = out["range"].get<std::string>() + " " + unit.get<std::string>();
  }
  // Lets an error carry just the parameter's key and still name it in words. A label given by the
  // caller takes precedence, and the key keeps its own slot as well.
  if (const Json& key = base::member(args, "key"); key.is_string() && !args.contains("label")) {
    const std::string label = param_label(key.get<std::string>());
    out["label"] = std::string(pair_text_in(label, en(label), lang, pack));
  }
  return out;
}

}  // namespace

// The table is static, so the span and the rows it points at live as long as the program.
std::span<const Message> message_catalog() {
  return kCatalog;
}

// Goes through the rows in order and returns the first match, so a code that is used twice would
// hide the later row. The pointer leads into the static table: it needs no release, and callers
// have to test it for null.
const Message* find_message(std::string_view code) {
  for (const auto& m : kCatalog)
    if (m.code == code) return &m;
  return nullptr;
}

// Without a pack just the two languages of the table are to be had, which is why a flag is enough
// here.
std::string message_text(const Message& m, const Json& args, bool english) {
  return message_text_in(m, args, english ? "en" : "zh", no_pack());
}

// The template and the arguments are put into the same language with the same pack, so a sentence
// does not mix a translated frame with untranslated names.
std::string message_text_in(const Message& m, const Json& args, std::string_view lang, const Json& pack) {
  return base::fill_template(pair_text_in(m.zh, m.en, lang, pack), slot_values(args, lang, pack));
}

// The parameter en hides the dictionary function of that name, so nothing is looked up: the
// English is what the caller passes.
Json label_arg(std::string_view zh, std::string_view en) {
  return {{"label", zh}, {"label_en", en}};
}

// Stores the code and not the text, so the language can be chosen later. Rendering finds the
// message again by that code, so it has to be one of the catalog's rows.
Json message_ref(const Message& m, Json args) {
  return {{"code", m.code}, {"args", std::move(args)}};
}

// The text is made in a statement of its own before args is moved from. Within the one call the
// order of evaluation is not fixed, and the text could be rendered from arguments already emptied.
InputError message_error(std::string kind, const Message& m, Json args) {
  std::string text = message_text(m, args);
  return InputError(std::move(kind), text, std::string(m.code), std::move(args));
}

}  // namespace trevna::schema
