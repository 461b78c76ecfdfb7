// The operation "solve": the value of one numeric input (the driver) that
// brings one metric to a target, found by the engine's root finder on runs of
// the model; and the note on a loan sculpted to a DSCR.
#include "app/solve_op.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/answers.h"
#include "app/api.h"
#include "app/i18n.h"
#include "app/market_step.h"
#include "base/errors.h"
#include "base/template.h"
#include "engine/limits.h"
#include "engine/params.h"
#include "engine/solve.h"
#include "schema/cards.h"
#include "schema/coerce.h"
#include "schema/fields.h"
#include "schema/format.h"
#include "schema/messages.h"

namespace trevna::app {

namespace msg = schema::msg;
namespace {

using engine::ModelResult;
using engine::Params;

// clang-format off
constexpr SolveTarget kTargets[] = {
    {"project_irr", TargetKind::Rate},
    {"equity_irr", TargetKind::Rate},
    {"project_npv", TargetKind::Money},
    {"equity_npv", TargetKind::Money},
    {"min_dscr", TargetKind::Ratio},
    {"avg_dscr", TargetKind::Ratio},
    {"lcoe", TargetKind::Price},
};
// clang-format on

// Rates, ratios and prices are met to 1e-10; money to 1e-6 of the project's
// total investment.
constexpr double kMetricTolerance = 1e-10;
constexpr double kMoneyTolerance = 1e-6;
// Runs of the model one solve may make.
constexpr int kMaxRuns = 200;
// Inputs the market-data step reads before the engine runs: varying them
// inside the engine alone would leave the credit spread behind.
constexpr std::string_view kMarketInputs[] = {"wacc_dscr"};

using msg::kSculptAllEquity;
using msg::kSculptDscr;
using msg::kSculptGearing;
using msg::kSolveBadDriver;
using msg::kSolveBadTarget;
using msg::kSolveBadValue;
using msg::kSolveCrossed;
using msg::kSolveJump;
using msg::kSolveNoBracket;
using msg::kSolveNoEffect;
using msg::kSolveNoValue;
using schema::Message;

Json message(const Message& m, Json args) {
  return {{"code", m.code}, {"text", base::fill_template(m.zh, args)}, {"args", std::move(args)}};
}

const SolveTarget* find_target(std::string_view key);
std::string_view target_label(std::string_view key);
double Params::*driver_member(std::string_view key, const schema::Field*& field);

// The text of a message in the language `lang` of `pack` (a language pack;
// empty for Chinese): the pack's template with the pack's names of the driver
// and the target (the arguments hold their keys; a key that names no driver or
// target stays as given), each name falling back to the Chinese, and figures
// written as the catalog writes them.
std::string text_in(const Message& m, const Json& args, std::string_view lang, const Json& pack) {
  const auto in_pack = [&](const std::string& zh) {
    const auto it = pack.find(zh);
    return it != pack.end() && it->is_string() ? it->get<std::string>() : zh;
  };
  Json named = args;
  const schema::Field* field = nullptr;
  // A driver is named by its label; so is a field refused for having no
  // effect (other refused keys stay as typed).
  if (const Json& driver = base::member(args, "driver"); driver.is_string()) {
    const std::string key = driver.get<std::string>();
    if (driver_member(key, field) || (m.code == kSolveNoEffect.code && (field = schema::find_field(key))))
      named["driver"] = in_pack(std::string(field->label));
  }
  if (const Json& target = base::member(args, "target");
      target.is_string() && find_target(target.get<std::string>()))
    named["target"] = in_pack(std::string(target_label(target.get<std::string>())));
  return schema::message_text_in(m, named, lang, pack);
}

// A failure carrying its message: {ok: false, error, code, args}; the error
// text in the language of `pack`, the arguments as they are (the page puts
// the message together in its own languages from the code).
Json coded_failure(const Message& m, Json args, std::string_view lang = "zh",
                   const Json& pack = Json::object()) {
  std::string text = text_in(m, args, lang, pack);
  return {{"ok", false}, {"error", std::move(text)}, {"code", m.code}, {"args", std::move(args)}};
}

const SolveTarget* find_target(std::string_view key) {
  for (const auto& t : kTargets)
    if (t.key == key) return &t;
  return nullptr;
}

std::string_view target_label(std::string_view key) {
  for (const auto& card : schema::CARD_DEFS)
    if (card.key == key) return card.label;
  return key;
}

std::string metric_text(TargetKind kind, double v) {
  switch (kind) {
    case TargetKind::Rate:
      return schema::fmt_pct(v);
    case TargetKind::Money:
      return schema::fmt_num(v, 0);
    case TargetKind::Ratio:
      return schema::fmt_num(v, 2);
    case TargetKind::Price:
      return schema::fmt_num(v, 4);
  }
  return schema::fmt_num(v);
}

// The unit of a target's figures (a rate carries its % in its text).
const schema::UnitDef& target_unit(TargetKind kind) {
  switch (kind) {
    case TargetKind::Money:
      return schema::unit::kMoney;
    case TargetKind::Ratio:
      return schema::unit::kMultiple;
    case TargetKind::Price:
      return schema::unit::kPricePerKwh;
    case TargetKind::Rate:
      break;
  }
  return schema::unit::kNone;
}

// A driver value as the form writes it: percentages as percent numbers, in
// the shortest text that reads back as the same number.
std::string form_text(const schema::Field& field, double x) {
  return field.kind == schema::FieldKind::Pct ? schema::fmt_shortest(x * 100.0) : schema::fmt_shortest(x);
}

// `x` in fixed point with `decimals` decimals, trailing zeros dropped.
std::string trimmed_fixed(double x, int decimals) {
  std::string text = schema::fmt_fixed(x, decimals, false);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

std::string driver_text(const schema::Field& field, double x) {
  return field.kind == schema::FieldKind::Pct ? schema::fmt_general(x * 100.0) + "%" : schema::fmt_general(x);
}

// The driver as a member of the parameter set: a real input of the form that
// the market-data step does not read.
double Params::*driver_member(std::string_view key, const schema::Field*& field) {
  field = schema::find_field(key);
  if (!field || (field->kind != schema::FieldKind::Float && field->kind != schema::FieldKind::Pct))
    return nullptr;
  for (auto market : kMarketInputs)
    if (market == key) return nullptr;
  const engine::ParamField* param = engine::find_param(key);
  if (!param || param->role != engine::ParamRole::Input) return nullptr;
  const auto* member = std::get_if<double Params::*>(&param->member);
  return member ? *member : nullptr;
}

}  // namespace

const std::span<const SolveTarget> SOLVE_TARGETS{kTargets};

std::pair<Json, Json> closest_figures(TargetKind kind, double value, double achieved,
                                      const schema::Unit& unit) {
  // The decimals a target kind is written with (as in its text).
  int decimals = kind == TargetKind::Money ? 0 : kind == TargetKind::Price ? 4 : 2;
  const auto text = [&](double v) {
    return kind == TargetKind::Rate ? schema::fmt_pct(v, decimals) : schema::fmt_num(v, decimals);
  };
  while (decimals < 15 && text(value) == text(achieved)) ++decimals;
  const auto figure = [&](double v) {
    Json f = {{"number", v}, {"decimals", decimals}};
    if (kind == TargetKind::Rate)
      f["percent"] = true;
    else
      f["u"] = schema::unit_json(unit);
    return f;
  };
  return {figure(value), figure(achieved)};
}

std::vector<std::string_view> solve_drivers() {
  std::vector<std::string_view> keys;
  for (const auto& group : schema::GROUPS)
    for (const auto& f : group.fields) {
      const schema::Field* field = nullptr;
      if (driver_member(f.key, field)) keys.push_back(f.key);
    }
  return keys;
}

// Fractions (percent fields) from 0 to 100 %; other inputs from 0 to ten
// times their current size (at least 1); both kept within the key's hard
// bounds so that no run of the search is one the engine would refuse.
DriverRange driver_range(std::string_view key, double current, const Params& p) {
  const schema::Field* field = schema::find_field(key);
  DriverRange range = field && field->kind == schema::FieldKind::Pct
                          ? DriverRange{0.0, 1.0}
                          : DriverRange{0.0, std::max(1.0, 10.0 * std::abs(current))};
  const engine::Interval allowed = engine::allowed_interval(key, p);
  const DriverRange kept{std::max(range.lo, allowed.lo), std::min(range.hi, allowed.hi)};
  return kept.lo < kept.hi ? kept : range;
}

// Repayment years (1 = the first) as runs: {1, 2, 3, 5} -> ["1–3", "5"].
Json year_runs(const std::vector<int>& years) {
  Json out = Json::array();
  for (std::size_t i = 0; i < years.size();) {
    std::size_t j = i;
    while (j + 1 < years.size() && years[j + 1] == years[j] + 1) ++j;
    out.push_back(j == i ? std::to_string(years[i])
                         : std::to_string(years[i]) + "\u2013" + std::to_string(years[j]));
    i = j + 1;
  }
  return out;
}

// A loan sized at the target DSCR: the note says in which repayment years the
// target holds, and why the others are above it, when not all years meet it.
Json dscr_bound_note(const ModelResult& m, Json args) {
  const double target = m.p.sculpt_dscr;
  std::vector<int> met, above, repaid;
  const int years = std::min(m.p.debt_tenor, m.a);
  for (int j = 0; j < years; ++j) {
    const auto u = static_cast<std::size_t>(m.t + j);
    if (m.debt_service[u] == 0.0)
      repaid.push_back(j + 1);
    else if (m.cfads[u] / m.debt_service[u] <= target * (1.0 + 1e-6))
      met.push_back(j + 1);
    else
      above.push_back(j + 1);
  }
  if (above.empty() && repaid.empty()) return message(kSculptDscr, std::move(args));
  args["met"] = year_runs(met);
  args["above"] =
      above.empty() ? Json() : schema::message_ref(msg::kSculptAbove, {{"years", year_runs(above)}});
  args["repaid"] =
      repaid.empty() ? Json() : schema::message_ref(msg::kSculptRepaid, {{"years", year_runs(repaid)}});
  args["avg"] = schema::fmt_num(m.metrics.avg_dscr, 2);
  // The text of nested notes and year lists is the catalog's rendering.
  std::string text = schema::message_text(msg::kSculptDscrYears, args);
  return {{"code", msg::kSculptDscrYears.code}, {"text", std::move(text)}, {"args", std::move(args)}};
}

Json sculpt_note(const ModelResult& m, double scale) {
  const engine::Sculpting& s = m.sculpting;
  const std::string target = schema::fmt_num(m.p.sculpt_dscr, 2);
  Json args = {{"target", target},
               {"iterations", s.iterations},
               {"debt", m.debt * scale},
               {"carried", s.carried * scale},
               {"cap", s.cap * scale}};
  switch (s.bound) {
    case engine::SculptBound::None:
      return nullptr;
    case engine::SculptBound::Dscr:
      return dscr_bound_note(m, std::move(args));
    case engine::SculptBound::Gearing:
      args["dscr"] = schema::fmt_num(m.metrics.min_dscr, 2);
      return message(kSculptGearing, std::move(args));
    case engine::SculptBound::AllEquity:
      return message(kSculptAllEquity, std::move(args));
  }
  return nullptr;
}

Json Api::solve(const Json& raw, std::string_view target_key, const Json& target_value,
                std::string_view driver) {
  const auto start = std::chrono::steady_clock::now();
  // Messages in the form's interface language.
  const std::string lang = main_lang_code(text_member(raw, "ui_lang"));
  const Json pack = lang == "zh" ? Json::object() : i18n_dict(asset_base_, lang);
  const SolveTarget* target = find_target(target_key);
  if (!target) return coded_failure(kSolveBadTarget, {{"target", target_key}}, lang, pack);
  const schema::Field* field = nullptr;
  double Params::*member = driver_member(driver, field);
  // A form field the engine never reads (the display currency, my rate, the
  // interface languages) would only ever leave the metric where it is.
  if (!member && schema::find_field(driver) && !engine::find_param(driver))
    return coded_failure(kSolveNoEffect, {{"driver", driver}}, lang, pack);
  if (!member) return coded_failure(kSolveBadDriver, {{"driver", driver}}, lang, pack);
  if (!target_value.is_number() || !std::isfinite(target_value.get<double>()))
    return coded_failure(kSolveBadValue,
                         {{"value", target_value.is_string() ? target_value : Json(target_value.dump())}},
                         lang, pack);
  const double value = target_value.get<double>();

  const std::shared_ptr<const Json> live = live_record();
  Json params;
  Params base;
  try {
    params = schema::coerce_params(raw.is_null() ? Json::object() : raw);
    add_market_data(params, *live);
    base = engine::params_with(params);
  } catch (const InputError& e) {
    return failure(e);
  }

  const auto metric = [&](const ModelResult& m) { return *engine::find_metric(m.metrics, target->key); };
  double scale = 1.0;
  std::optional<ModelResult> held;  // the run at the last x tried
  double held_x = 0.0;
  int runs = 0;
  const auto objective = [&](double x) {
    Params p = base;
    p.*member = x;
    ++runs;
    held_x = x;
    try {
      held.emplace(engine::compute(std::move(p)));
    } catch (const InputError&) {
      held.reset();
      return engine::kNaN;
    }
    return metric(*held) - value;
  };

  const double current = base.*member;
  const DriverRange range = driver_range(driver, current, base);
  if (target->kind == TargetKind::Money) {
    Params p = base;
    engine::derive(p);
    scale = std::max(1.0, std::abs(p.total_investment));
  }
  const double tolerance = target->kind == TargetKind::Money ? kMoneyTolerance * scale : kMetricTolerance;
  const engine::RootResult root =
      engine::find_root(objective, {current, range.lo, range.hi, tolerance, kMaxRuns});

  // The target is an input, in the model's currency.
  const schema::UnitDef& unit = target_unit(target->kind);
  const DisplayCurrency d = display_currency(params);
  const schema::Unit typed = schema::unit_of(unit, d.model);
  Json args = {{"driver", driver},
               {"target", target->key},
               {"value", metric_text(target->kind, value)},
               {"lo", driver_text(*field, range.lo)},
               {"hi", driver_text(*field, range.hi)}};
  if (!root.found && root.crossed) {
    args["from"] = driver_text(*field, root.cross_lo);
    args["to"] = driver_text(*field, root.cross_hi);
    return coded_failure(kSolveCrossed, std::move(args), lang, pack);
  }
  if (!root.found) {
    if (std::isnan(root.f_min)) return coded_failure(kSolveNoValue, std::move(args), lang, pack);
    args["min"] = metric_text(target->kind, root.f_min + value);
    args["max"] = metric_text(target->kind, root.f_max + value);
    return coded_failure(kSolveNoBracket, std::move(args), lang, pack);
  }
  if (!(std::abs(root.fx) <= 100.0 * tolerance)) {
    args["x"] = driver_text(*field, root.x);
    auto [wanted, closest] = closest_figures(target->kind, value, root.fx + value, typed);
    args["value"] = std::move(wanted);
    args["achieved"] = std::move(closest);
    return coded_failure(kSolveJump, std::move(args), lang, pack);
  }

  // The value put on the form: the shortest decimal text whose run still
  // meets the target, so that "apply" writes 0.370281, not 17 digits.
  const double meets = std::max(tolerance, std::abs(root.fx));
  double x = root.x;
  std::string text = form_text(*field, root.x);
  const bool percent = field->kind == schema::FieldKind::Pct;
  std::string tried;
  for (int decimals = 0; decimals <= 17; ++decimals) {
    std::string candidate = trimmed_fixed(percent ? root.x * 100.0 : root.x, decimals);
    if (candidate.size() >= text.size()) break;
    if (candidate == tried) continue;
    tried = candidate;
    const double v = std::strtod(candidate.c_str(), nullptr) / (percent ? 100.0 : 1.0);
    if (!(v >= range.lo && v <= range.hi)) continue;
    const double f = objective(v);
    if (std::isfinite(f) && std::abs(f) <= meets) {
      x = v;
      text = std::move(candidate);
      break;
    }
  }

  if (!held || held_x != x) objective(x);
  params[std::string(driver)] = x;
  const ModelResult& m = *held;
  // The metric reached is also shown as every result is, in the display currency.
  return {
      {"ok", true},
      {"target", target->key},
      {"value", value},
      {"driver", driver},
      {"x", x},
      {"formText", text},
      {"achieved", metric(m)},
      {"unit", schema::unit_json(typed)},
      {"shown", {{"achieved", d.money.of(unit, metric(m))}, {"unit", schema::unit_json(d.money.unit(unit))}}},
      {"runs", runs},
      {"lo", range.lo},
      {"hi", range.hi},
      {"payload", payload(raw, params, m, *live, start)}};
}

}  // namespace trevna::app
