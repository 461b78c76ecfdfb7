/*
 * Turns bad form input, broken range rules and doubtful results into Problem records, and renders
 * or writes them as JSON. check_form is the main path: it coerces each field alone, lays what was
 * read over the engine's defaults, asks the engine for limit violations, tests the user's exchange
 * rate and sorts what it found. range_problem and problem_from build the arguments that
 * problem_message later fills into a template of the catalog. Bounds and values stay in the
 * engine's units until they are written, when scale_of brings percent fields into the form's
 * units.
 */
#include "schema/limits.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"
#include "engine/limits.h"
#include "schema/coerce.h"
#include "schema/dictionary.h"
#include "schema/fields.h"
#include "schema/format.h"
#include "wacc/fx_bands.h"

namespace trevna::schema {
namespace {

// An unknown code falls back to the template that is just {message}, so the text then comes from
// an argument of that name.
const Message& template_of(std::string_view code) {
  const Message* m = find_message(code);
  return m ? *m : msg::kMessage;
}

// Comma thousands separators in the integer part of a number text.
std::string grouped(std::string text) {
  // A number in exponent form is left alone. "1e+15" has no point, so the loop below would count
  // its letters and sign as digits and make "1e,+15" of it.
  if (text.find_first_of("eE") != std::string::npos) return text;
  // The sign is kept out of the count; otherwise "-123" would look like four digits and become
  // "-,123".
  const std::size_t start = (!text.empty() && text[0] == '-') ? 1 : 0;
  // Grouping starts at the decimal point, or at the end of the text if there is none, so the
  // digits of the fraction get no commas.
  std::size_t end = text.find('.');
  if (end == std::string::npos) end = text.size();
  // Works from right to left so that an insertion does not move the places still to come. For
  // "1234567" commas go in at 4 and then at 1, giving "1,234,567". The strict comparison keeps
  // "100" from getting a leading comma, and also keeps the unsigned index from running below zero.
  for (std::size_t i = end; i > start + 3; i -= 3) text.insert(i - 3, ",");
  return text;
}

// v is in the engine's unit and becomes the form's by the scale before it is formatted: a bound of
// 0.25 on a percent field is written from 25.
std::string bound_text(double v, double scale, bool group) {
  std::string text = fmt_general(v * scale, 12);
  return group ? grouped(std::move(text)) : text;
}

// A percent field is a fraction in the engine and a percentage in the form, hence the factor of
// 100. Any other kind, and a key that has no field, keeps its number.
double scale_of(std::string_view key) {
  const Field* f = find_field(key);
  return f && f->kind == FieldKind::Pct ? 100.0 : 1.0;
}

// "1–25", "0–<100", ">0–100,000", "≥0", "≤2": what a value may be. A bound at
// the general magnitude is shown only when the value lies beyond it.
// A calendar year is written without a thousands separator.
std::string range_text(const engine::Bounds& b, double value, double scale, bool group = true) {
  // An infinite bound is not shown. One at the general magnitude says little to the user and is
  // left out too, unless it is the very bound the value breaks: then the message would otherwise
  // name no reason for the refusal.
  const bool show_lo = std::isfinite(b.lo) && (b.lo > -engine::kMaxMagnitude || value < b.lo);
  const bool show_hi = std::isfinite(b.hi) && (b.hi < engine::kMaxMagnitude || value > b.hi);
  // An open bound gets its sign here, since it needs one both alone and in a range. A closed bound
  // is bare within a range and gets "≥" or "≤" below when it stands alone. So 0 to 100 with an
  // open upper end reads "0–<100", and an open lower bound of 0 alone reads ">0".
  const std::string lo = (b.lo_open ? ">" : "") + bound_text(b.lo, scale, group);
  const std::string hi = (b.hi_open ? "<" : "") + bound_text(b.hi, scale, group);
  if (show_lo && show_hi) return lo + "–" + hi;
  if (show_lo) return (b.lo_open ? "" : "≥") + lo;
  if (show_hi) return (b.hi_open ? "" : "≤") + hi;
  // With no bound to show the range is an empty text, which leaves the template's {range} slot
  // blank.
  return "";
}

// label, label_en and the unit's descriptor of a key (the key itself for
// one outside the form, with no unit).
Json field_words(std::string_view key) {
  // The null unit of an unknown key is rendered as an empty text by the slot rules, so the same
  // templates work with and without a field.
  const Field* f = find_field(key);
  if (!f) return {{"label", key}, {"label_en", key}, {"unit", nullptr}};
  return {{"label", f->label}, {"label_en", en(f->label)}, {"unit", unit_json(f->unit_in())}};
}

// The value as the form shows it: the typed text when there is one.
std::string typed_text(const Json& raw, std::string_view key) {
  // raw is null when the caller has no form at hand, as in problem_of. The empty result tells
  // range_problem to format the number itself.
  if (raw.is_object()) {
    auto it = raw.find(key);
    if (it != raw.end()) {
      // Spaces around the typed text are dropped, but the text is otherwise quoted as the user
      // wrote it, so that they recognise their own input in the message.
      if (it->is_string()) return std::string(base::trim(it->get_ref<const std::string&>()));
      if (it->is_number_float()) return fmt_shortest(it->get<double>());
      // Whole numbers, booleans and null are written as their JSON text. Objects and arrays fall
      // through to the empty result instead of being dumped into a message.
      if (!it->is_object() && !it->is_array()) return it->dump();
    }
  }
  return "";
}

// value and b are both in the engine's unit; typed is already in the form's. hard decides the code
// as well as whether the problem refuses the request.
Problem range_problem(std::string_view key, double value, const engine::Bounds& b, bool hard,
                      std::string typed) {
  const double scale = scale_of(key);
  const Field* f = find_field(key);
  Json args = field_words(key);
  // Calendar years are recognised by the address of the unit, not by its content, so a field for a
  // year has to point at unit::kCalendarYear itself. Grouping would turn a bound of 2025 into
  // "2,025".
  args["range"] = range_text(b, value, scale, !(f && f->unit == &unit::kCalendarYear));
  // The typed text is preferred to the parsed number; display_value serves when there is none.
  args["value"] = typed.empty() ? display_value(key, Json(value)) : std::move(typed);
  return {std::string(key), hard ? "out_of_range" : "unusual", std::move(args), hard};
}

// A key that is not in the list, such as the empty key, gets the length of the list and so sorts
// after the form's fields.
std::size_t form_index(std::string_view key) {
  const auto it = std::find(KNOWN_KEYS.begin(), KNOWN_KEYS.end(), key);
  return static_cast<std::size_t>(it - KNOWN_KEYS.begin());
}

// Sorts an input error into one of four shapes: a range problem with its bounds rebuilt, another
// problem of a field with that field's words, a coded message with its arguments untouched, or
// bare text under the code "message". All of them refuse the request.
Problem problem_from(const InputError& e, const Json& raw) {
  const Json& a = e.args();
  // Only the form's problems belong to a field; any other message keeps its arguments.
  const std::string key =
      a.is_object() && is_form_problem(e.code()) ? a.value("key", std::string()) : std::string();
  // The bounds travel in the error's arguments as JSON. lo, hi and value are read by operator[] on
  // a const object, so the arguments have to hold all three, with null where there is no bound.
  // The open flags may be absent and then count as closed.
  if (e.code() == "out_of_range" && !key.empty()) {
    engine::Bounds b;
    b.lo = a["lo"].is_number() ? a["lo"].get<double>() : -engine::kUnbounded;
    b.hi = a["hi"].is_number() ? a["hi"].get<double>() : engine::kUnbounded;
    b.lo_open = a.value("lo_open", false);
    b.hi_open = a.value("hi_open", false);
    const double value = a["value"].is_number() ? a["value"].get<double>() : engine::kUnbounded;
    return range_problem(key, value, b, true, typed_text(raw, key));
  }
  // The arguments are rebuilt from the field's words, so of the error's own arguments just the
  // value survives here. It is read as text and is empty when absent.
  if (!key.empty()) {
    Json args = field_words(key);
    args["value"] = a.value("value", std::string());
    return {key, e.code(), std::move(args), true};
  }
  // Outside the form's codes a "key" argument is not taken for a field: it stays among the
  // arguments, where the renderer may use it to find a label.
  if (!e.code().empty()) return {"", e.code(), a.is_object() ? a : Json::object(), true};
  // An error without a code has no template of its own. Its description becomes the {message}
  // argument and is shown word for word.
  return {"", "message", {{"message", e.describe()}}, true};
}

}  // namespace

// Set during static initialisation by a call; the table behind it is constexpr and is ready by
// then. A static object of another source file may be initialised earlier and would find the span
// still empty, so such code should call message_catalog() instead.
const std::span<const MessageTemplate> MESSAGES = message_catalog();

// The rate is the model currency's rate per dollar over the display currency's, so the lowest
// quotient pairs the lowest model rate with the highest display rate, and the highest the other
// way round. For a yuan model with 3.6 to 14.4 and display rates of 1e-3 to 1e7 this gives 3.6e-7
// to 14400.
engine::Bounds user_rate_band(std::string_view model_ccy) {
  const wacc::FxBand model = wacc::fx_band(model_ccy);
  return {.lo = model.lo / wacc::MAX_FX_RATE, .hi = model.hi / wacc::MIN_FX_RATE};
}

// Renders in Chinese, the default language of message_text. Other languages are rendered from the
// code and arguments.
std::string problem_message(const Problem& p) {
  return message_text(template_of(p.code), p.args);
}

// The list is kept by hand. A new message about a form field must be added here too, or
// problem_from will not tie its errors to the field and the label and unit will be missing from
// the arguments.
bool is_form_problem(std::string_view code) {
  for (const Message* m :
       {&msg::kOutOfRange, &msg::kUnusual, &msg::kNotANumber, &msg::kInvalidChoice, &msg::kTooLarge,
        &msg::kInvalidText, &msg::kNonFinite, &msg::kLowDscr, &msg::kNegativeCash, &msg::kNoIrr})
    if (m->code == code) return true;
  return false;
}

// The code and the unrendered arguments go out beside the finished Chinese text, so a reader can
// fill its own template without parsing that text.
Json problem_json(const Problem& p) {
  return {{"key", p.key},
          {"code", p.code},
          {"severity", p.error ? "error" : "warning"},
          {"args", p.args},
          {"message", problem_message(p)}};
}

// Starts from an explicit array so that no problems give [] and not null. The order of the list is
// kept.
Json problems_json(const std::vector<Problem>& problems) {
  Json out = Json::array();
  for (const auto& p : problems) out.push_back(problem_json(p));
  return out;
}

// Warnings do not count: a form with nothing but unusual values passes, and so does one without
// problems.
bool FormCheck::ok() const {
  return std::none_of(problems.begin(), problems.end(), [](const Problem& p) { return p.error; });
}

// Reads as much as it can before giving up. An unreadable field becomes one problem, and the
// remaining fields are still read and still checked against the range rules, so the user sees
// their faults together and not one at a time.
FormCheck check_form(const Json& raw) {
  FormCheck fc;
  if (!raw.is_object()) {
    fc.params = coerce_params(raw);  // null gives the empty set; anything else throws
    return fc;
  }
  for (const auto& [key, value] : raw.items()) {
    // A key without a field is passed over silently: it reaches neither params nor the problems.
    if (!find_field(key)) continue;
    // Each field is wrapped in an object of its own because coerce_params throws at an error, and
    // a throw over the whole form would lose the fields not yet read.
    Json one = Json::object();
    one[key] = value;
    try {
      const Json read = coerce_params(one);
      // Copies whatever keys came back, so nothing here assumes that a field is read into exactly
      // one parameter of the same name.
      for (const auto& [k, v] : read.items()) fc.params[k] = v;
    } catch (const InputError& e) {
      // The whole raw form is passed, not the single field, since problem_from looks the typed
      // text up by key.
      fc.problems.push_back(problem_from(e, raw));
    }
  }
  // Fields that were left out or could not be read stand at their default here, so rules that
  // involve more than one parameter have a complete set to work on. fc.params itself holds just
  // what was read.
  engine::Params p = engine::DEFAULTS;
  try {
    engine::apply_overrides(p, fc.params);
  } catch (const InputError& e) {
    fc.problems.push_back(problem_from(e, raw));
    // Without a usable parameter set the range rules cannot be applied, so the check ends with the
    // problems found so far.
    return fc;
  }
  for (const auto& v : engine::limit_violations(p, true)) {
    // The engine has limits on parameters the form does not offer. They are skipped, as the user
    // could not correct them there.
    if (!find_field(v.key)) continue;
    // One problem a field: whatever was reported first stands. This also keeps a second complaint
    // from a field that could not be read, whose value in p is the default and not what the user
    // typed.
    const bool known =
        std::any_of(fc.problems.begin(), fc.problems.end(), [&](const Problem& q) { return q.key == v.key; });
    if (!known)
      fc.problems.push_back(range_problem(v.key, v.value, v.bounds, v.hard, typed_text(raw, v.key)));
  }
  // The user's own exchange rate is not a model input and has no row of the
  // engine's: model-currency units per unit of the display currency, within
  // the band of the model currency.
  if (const auto it = fc.params.find("fx_user_rate"); it != fc.params.end() && it->is_number()) {
    // The band depends on the model currency, which is read from the same form. If that was
    // missing or unreadable, the yuan is assumed and the rate is still checked.
    const Json& model = base::member(fc.params, "model_ccy");
    const engine::Bounds band = user_rate_band(model.is_string() ? model.get<std::string>() : "CNY");
    // The band has no usual range within it, so a rate outside is always an error and never a
    // warning.
    if (!band.holds(it->get<double>()))
      fc.problems.push_back(
          range_problem("fx_user_rate", it->get<double>(), band, true, typed_text(raw, "fx_user_rate")));
  }
  // Errors come before warnings, and within each group the order is that of KNOWN_KEYS. The sort
  // is stable, so problems that compare equal, such as several without a listed key, stay in the
  // order they were found.
  std::stable_sort(fc.problems.begin(), fc.problems.end(), [](const Problem& a, const Problem& b) {
    if (a.error != b.error) return a.error;
    return form_index(a.key) < form_index(b.key);
  });
  return fc;
}

// These problems have an empty key because they belong to the results and not to a field, and
// error is false, so they do not refuse the run. Their codes have rows in the message catalog like
// those of the form.
std::vector<Problem> result_warnings(const engine::ModelResult& m) {
  std::vector<Problem> out;
  const engine::Metrics& x = m.metrics;
  // NaN and infinity give no warning here. The limit is written twice, as the number 1.0 in the
  // test and as the text "1.00" in the arguments, and the two must be changed together.
  if (std::isfinite(x.min_dscr) && x.min_dscr < 1.0)
    out.push_back({"", "low_dscr", {{"limit", "1.00"}, {"value", fmt_num(x.min_dscr, 2)}}, false});
  // Reports just the first year that falls short, so a long run of negative years gives one
  // warning. m.yr is read at the same index as m.cash and has to be at least as long.
  for (std::size_t i = 0; i < m.cash.size(); ++i) {
    // Below half a yuan-cent of 万元 is rounding, not a shortfall.
    if (m.cash[i] < -0.005) {
      // The amount is in the model's own money unit, not converted to a display currency, so the
      // unit sent along is the plain one.
      out.push_back({"",
                     "negative_cash",
                     {{"year", std::to_string(m.yr[i])},
                      {"amount", fmt_num(m.cash[i], 2)},
                      {"unit", unit_json(unit_of(unit::kMoney))}},
                     false});
      break;
    }
  }
  // The two arrays run in parallel: a label and its figure share an index, and the loop's bound of
  // 2 has to follow if one is added. NaN is how a return that does not exist is recognised.
  constexpr std::string_view kIrrLabels[] = {"全投资 IRR（税后）", "资本金 IRR"};
  const double irrs[] = {x.project_irr, x.equity_irr};
  for (std::size_t i = 0; i < 2; ++i)
    if (std::isnan(irrs[i]))
      out.push_back({"", "no_irr", {{"label", kIrrLabels[i]}, {"label_en", en(kIrrLabels[i])}}, false});
  return out;
}

// There is no form to quote from, so a range problem made this way shows the number as
// display_value writes it.
Problem problem_of(const InputError& e) {
  return problem_from(e, Json());
}

// An error without a code is described as it stands, with no kind put in front. The others go
// through problem_of, so that the text here agrees with the one check_form would produce, apart
// from the quoted value.
std::string form_words(const InputError& e) {
  if (e.code().empty()) return e.describe();
  return e.kind() + ": " + problem_message(problem_of(e));
}

void write_limits(JsonWriter& w) {
  // Not-finite bounds are written as null: an absent bound.
  w.begin_object();
  for (const auto& l : engine::limits()) {
    // Just the limits the form can apply are written; the page has no field for the others.
    if (!find_field(l.key)) continue;
    // The bounds go out in the form's units, so the page can compare them with what the user
    // typed: a limit of 0.25 on a percent field is written as 25.
    const double scale = scale_of(l.key);
    w.key(l.key);
    w.begin_object();
    // Multiplying an infinite bound by the scale leaves it infinite, so it still comes out as
    // null.
    w.member_number("lo", l.lo * scale);
    w.member_number("hi", l.hi * scale);
    w.member("lo_open", l.lo_open);
    w.member("hi_open", l.hi_open);
    w.member("hi_key", l.hi_key);
    // Unlike the four bounds, the factor is written as it stands and is not multiplied by the
    // field's scale.
    w.member_number("hi_factor", l.hi_factor);
    w.member_number("soft_lo", l.soft_lo * scale);
    w.member_number("soft_hi", l.soft_hi * scale);
    w.end_object();
  }
  w.end_object();
}

// The templates go out with their {name} slots unfilled, in the order of the catalog. Every row is
// included, so a message added to the table reaches the page without a change here.
void write_messages(JsonWriter& w) {
  w.begin_object();
  for (const auto& m : message_catalog()) {
    w.key(m.code);
    w.begin_object();
    w.member("zh", m.zh);
    w.member("en", m.en);
    w.end_object();
  }
  w.end_object();
}

}  // namespace trevna::schema
