#include "schema/limits.h"

#include <algorithm>
#include <cmath>

#include "base/template.h"
#include "base/text.h"
#include "engine/limits.h"
#include "schema/coerce.h"
#include "schema/dictionary.h"
#include "schema/fields.h"
#include "schema/format.h"

namespace trevna::schema {
namespace {

// clang-format off
constexpr MessageTemplate kMessages[] = {
    {"out_of_range", "「{label}」超出允许范围（{range}）：{value}", "{label} ({range} allowed): {value}"},
    {"unusual", "「{label}」超出常见范围（{range}），请确认：{value}", "{label} is outside the usual range ({range}), please check: {value}"},
    {"not_a_number", "「{label}」不是有效数字：{value}", "{label} is not a number: {value}"},
    {"invalid_choice", "「{label}」取值无效：{value}", "{label} has an invalid value: {value}"},
    {"too_large", "「{label}」数值超出范围：{value}", "{label} is too large: {value}"},
    {"invalid_text", "「{label}」含有无效的文字编码", "{label} contains invalid text encoding"},
    {"non_finite", "计算结果出现非有限数值：{name}", "The calculation produced a non-finite number: {name}"},
    {"low_dscr", "最低偿债覆盖率（DSCR）低于 {limit}：{value}", "Minimum DSCR is below {limit}: {value}"},
    {"negative_cash", "现金余额为负（第 {year} 年）：{amount} {unit}", "Negative cash balance (year {year}): {amount} {unit}"},
    {"no_irr", "「{label}」不存在：现金流没有可求解的收益率", "{label} does not exist: no rate solves the cash flows"},
    {"message", "{message}", "{message}"},
};
// clang-format on

const MessageTemplate& template_of(std::string_view code) {
  for (const auto& m : kMessages)
    if (m.code == code) return m;
  return kMessages[std::size(kMessages) - 1];
}

// Comma thousands separators in the integer part of a number text.
std::string grouped(std::string text) {
  if (text.find_first_of("eE") != std::string::npos) return text;
  const std::size_t start = (!text.empty() && text[0] == '-') ? 1 : 0;
  std::size_t end = text.find('.');
  if (end == std::string::npos) end = text.size();
  for (std::size_t i = end; i > start + 3; i -= 3) text.insert(i - 3, ",");
  return text;
}

std::string bound_text(double v, double scale) {
  return grouped(fmt_general(v * scale, 12));
}

double scale_of(std::string_view key) {
  const Field* f = find_field(key);
  return f && f->kind == FieldKind::Pct ? 100.0 : 1.0;
}

// "1–25", "0–<100", ">0–100,000", "≥0", "≤2": what a value may be. A bound at
// the general magnitude is shown only when the value lies beyond it.
std::string range_text(const engine::Bounds& b, double value, double scale) {
  const bool show_lo = std::isfinite(b.lo) && (b.lo > -engine::kMaxMagnitude || value < b.lo);
  const bool show_hi = std::isfinite(b.hi) && (b.hi < engine::kMaxMagnitude || value > b.hi);
  const std::string lo = (b.lo_open ? ">" : "") + bound_text(b.lo, scale);
  const std::string hi = (b.hi_open ? "<" : "") + bound_text(b.hi, scale);
  if (show_lo && show_hi) return lo + "–" + hi;
  if (show_lo) return (b.lo_open ? "" : "≥") + lo;
  if (show_hi) return (b.hi_open ? "" : "≤") + hi;
  return "";
}

// label, label_en, unit, unit_en of a key (the key itself for one outside the form).
Json field_words(std::string_view key) {
  const Field* f = find_field(key);
  if (!f) return {{"label", key}, {"label_en", key}, {"unit", ""}, {"unit_en", ""}};
  return {{"label", f->label},
          {"label_en", en(f->label)},
          {"unit", f->unit},
          {"unit_en", f->unit.empty() ? std::string_view() : en(f->unit)}};
}

// The value as the form shows it: the typed text when there is one.
std::string typed_text(const Json& raw, std::string_view key) {
  if (raw.is_object()) {
    auto it = raw.find(key);
    if (it != raw.end()) {
      if (it->is_string()) return std::string(base::trim(it->get_ref<const std::string&>()));
      if (it->is_number_float()) return fmt_shortest(it->get<double>());
      if (!it->is_object() && !it->is_array()) return it->dump();
    }
  }
  return "";
}

Problem range_problem(std::string_view key, double value, const engine::Bounds& b, bool hard,
                      std::string typed) {
  const double scale = scale_of(key);
  Json args = field_words(key);
  args["range"] = range_text(b, value, scale);
  args["value"] = typed.empty() ? display_value(key, Json(value)) : std::move(typed);
  return {std::string(key), hard ? "out_of_range" : "unusual", std::move(args), hard};
}

std::size_t form_index(std::string_view key) {
  const auto it = std::find(KNOWN_KEYS.begin(), KNOWN_KEYS.end(), key);
  return static_cast<std::size_t>(it - KNOWN_KEYS.begin());
}

Problem problem_from(const InputError& e, const Json& raw) {
  const Json& a = e.args();
  const std::string key = a.is_object() ? a.value("key", std::string()) : std::string();
  if (e.code() == "out_of_range" && !key.empty()) {
    engine::Bounds b;
    b.lo = a["lo"].is_number() ? a["lo"].get<double>() : -engine::kUnbounded;
    b.hi = a["hi"].is_number() ? a["hi"].get<double>() : engine::kUnbounded;
    b.lo_open = a.value("lo_open", false);
    b.hi_open = a.value("hi_open", false);
    const double value = a["value"].is_number() ? a["value"].get<double>() : engine::kUnbounded;
    return range_problem(key, value, b, true, typed_text(raw, key));
  }
  if (!key.empty()) {
    Json args = field_words(key);
    args["value"] = a.value("value", std::string());
    return {key, e.code(), std::move(args), true};
  }
  if (!e.code().empty()) return {"", e.code(), a.is_object() ? a : Json::object(), true};
  return {"", "message", {{"message", e.describe()}}, true};
}

}  // namespace

const std::span<const MessageTemplate> MESSAGES{kMessages};

std::string problem_message(const Problem& p) {
  Json args = p.args;
  // In Chinese the unit follows the range directly.
  if (args.is_object() && args.contains("range") && args.contains("unit")) {
    const std::string unit = args.value("unit", std::string());
    if (!unit.empty()) args["range"] = args["range"].get<std::string>() + " " + unit;
  }
  return base::fill_template(template_of(p.code).zh, args);
}

Json problem_json(const Problem& p) {
  return {{"key", p.key},
          {"code", p.code},
          {"severity", p.error ? "error" : "warning"},
          {"args", p.args},
          {"message", problem_message(p)}};
}

Json problems_json(const std::vector<Problem>& problems) {
  Json out = Json::array();
  for (const auto& p : problems) out.push_back(problem_json(p));
  return out;
}

bool FormCheck::ok() const {
  return std::none_of(problems.begin(), problems.end(), [](const Problem& p) { return p.error; });
}

FormCheck check_form(const Json& raw) {
  FormCheck fc;
  if (!raw.is_object()) {
    fc.params = coerce_params(raw);  // null gives the empty set; anything else throws
    return fc;
  }
  for (const auto& [key, value] : raw.items()) {
    if (!find_field(key)) continue;
    Json one = Json::object();
    one[key] = value;
    try {
      const Json read = coerce_params(one);
      for (const auto& [k, v] : read.items()) fc.params[k] = v;
    } catch (const InputError& e) {
      fc.problems.push_back(problem_from(e, raw));
    }
  }
  engine::Params p = engine::DEFAULTS;
  try {
    engine::apply_overrides(p, fc.params);
  } catch (const InputError& e) {
    fc.problems.push_back(problem_from(e, raw));
    return fc;
  }
  for (const auto& v : engine::limit_violations(p, true)) {
    if (!find_field(v.key)) continue;
    const bool known =
        std::any_of(fc.problems.begin(), fc.problems.end(), [&](const Problem& q) { return q.key == v.key; });
    if (!known)
      fc.problems.push_back(range_problem(v.key, v.value, v.bounds, v.hard, typed_text(raw, v.key)));
  }
  // The user's own exchange rate is not a model input and has no row of the
  // engine's: yuan per unit of the display currency, above zero.
  if (const auto it = fc.params.find("fx_user_rate"); it != fc.params.end() && it->is_number()) {
    const engine::Bounds positive{.lo = 0.0, .lo_open = true};
    if (!positive.holds(it->get<double>()))
      fc.problems.push_back(
          range_problem("fx_user_rate", it->get<double>(), positive, true, typed_text(raw, "fx_user_rate")));
  }
  std::stable_sort(fc.problems.begin(), fc.problems.end(), [](const Problem& a, const Problem& b) {
    if (a.error != b.error) return a.error;
    return form_index(a.key) < form_index(b.key);
  });
  return fc;
}

std::vector<Problem> result_warnings(const engine::ModelResult& m) {
  std::vector<Problem> out;
  const engine::Metrics& x = m.metrics;
  if (std::isfinite(x.min_dscr) && x.min_dscr < 1.0)
    out.push_back({"", "low_dscr", {{"limit", "1.00"}, {"value", fmt_num(x.min_dscr, 2)}}, false});
  for (std::size_t i = 0; i < m.cash.size(); ++i) {
    // Below half a yuan-cent of 万元 is rounding, not a shortfall.
    if (m.cash[i] < -0.005) {
      out.push_back({"",
                     "negative_cash",
                     {{"year", std::to_string(m.yr[i])},
                      {"amount", fmt_num(m.cash[i], 2)},
                      {"unit", "万元"},
                      {"unit_en", en("万元")}},
                     false});
      break;
    }
  }
  constexpr std::string_view kIrrLabels[] = {"全投资 IRR（税后）", "资本金 IRR"};
  const double irrs[] = {x.project_irr, x.equity_irr};
  for (std::size_t i = 0; i < 2; ++i)
    if (std::isnan(irrs[i]))
      out.push_back({"", "no_irr", {{"label", kIrrLabels[i]}, {"label_en", en(kIrrLabels[i])}}, false});
  return out;
}

Problem problem_of(const InputError& e) {
  return problem_from(e, Json());
}

void write_limits(JsonWriter& w) {
  // Not-finite bounds are written as null: an absent bound.
  w.begin_object();
  for (const auto& l : engine::limits()) {
    if (!find_field(l.key)) continue;
    const double scale = scale_of(l.key);
    w.key(l.key);
    w.begin_object();
    w.member_number("lo", l.lo * scale);
    w.member_number("hi", l.hi * scale);
    w.member("lo_open", l.lo_open);
    w.member("hi_open", l.hi_open);
    w.member("hi_key", l.hi_key);
    w.member_number("hi_factor", l.hi_factor);
    w.member_number("soft_lo", l.soft_lo * scale);
    w.member_number("soft_hi", l.soft_hi * scale);
    w.end_object();
  }
  w.end_object();
}

void write_messages(JsonWriter& w) {
  w.begin_object();
  for (const auto& m : kMessages) {
    w.key(m.code);
    w.begin_object();
    w.member("zh", m.zh);
    w.member("en", m.en);
    w.end_object();
  }
  w.end_object();
}

}  // namespace trevna::schema
