// The schema, defaults and presets of the form, the market-data step, and the
// compute request with its result payload.
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "app/answers.h"
#include "app/api.h"
#include "app/app_info.h"
#include "app/currency.h"
#include "app/derived.h"
#include "app/field_options.h"
#include "app/fx.h"
#include "app/i18n.h"
#include "app/market_step.h"
#include "app/numbers.h"
#include "app/solve_op.h"
#include "base/errors.h"
#include "base/json.h"
#include "engine/params.h"
#include "schema/cards.h"
#include "schema/choices.h"
#include "schema/coerce.h"
#include "schema/decision.h"
#include "schema/dictionary.h"
#include "schema/field_rules.h"
#include "schema/fields.h"
#include "schema/format.h"
#include "schema/glossary.h"
#include "schema/json_writer.h"
#include "schema/lcoe.h"
#include "schema/limits.h"
#include "schema/report_series.h"
#include "schema/report_tables.h"
#include "schema/table_names.h"
#include "schema/text.h"
#include "schema/wacc_tables.h"
#include "wacc/cache.h"
#include "wacc/live_data.h"

namespace trevna::app {
namespace {

using engine::ModelResult;

// A display-currency text outside the list becomes the yuan label, so that a
// bare code computes in yuan instead of failing coercion. nullopt when the
// request goes on as it came.
std::optional<Json> normalise_currency(const Json& raw) {
  if (raw.is_null()) return Json::object();
  if (!raw.is_object()) return std::nullopt;
  auto it = raw.find("display_ccy");
  if (it == raw.end() || it->is_null() || (it->is_string() && it->get_ref<const std::string&>().empty()))
    return std::nullopt;
  if (const schema::Choice* choice = schema::find_choice("display_ccy"); choice && it->is_string())
    for (const auto& option : choice->options)
      if (option.label == it->get_ref<const std::string&>()) return std::nullopt;
  Json copy = raw;
  copy["display_ccy"] = "人民币 CNY";
  return copy;
}

// The value of a card key: the metrics, and five figures the metrics lack.
std::optional<double> card_value(const ModelResult& m, std::string_view key) {
  if (key == "unit_cost_w") return m.metrics.unit_cost / 1000.0;
  if (key == "total_investment") return m.p.total_investment;
  if (key == "station_invest") return m.p.station_invest;
  if (key == "storage_invest") return m.p.storage_invest;
  if (key == "equity_total") return m.equity;
  return engine::find_metric(m.metrics, key);
}

Json cards_json(const ModelResult& m, const DisplayCurrency& d, std::string_view lang) {
  const bool chinese = schema::is_chinese(lang);
  Json cards = Json::array();
  for (const auto& c : schema::CARD_DEFS) {
    const std::string_view u = schema::card_unit(c.key);
    std::optional<double> value = card_value(m, c.key);
    if (value && is_money_unit(u)) *value *= d.scale;
    cards.push_back({{"key", c.key},
                     {"label", c.label},
                     {"label_en", schema::en(c.label)},
                     {"cat", c.cat},
                     {"cat_en", schema::en(c.cat)},
                     {"unit", chinese ? ccy_unit(u, d.ccy->cn, true, d.ccy->prefix)
                                      : ccy_unit_en(u, d.ccy->en, true, d.ccy->prefix, d.code)},
                     {"unit_en", ccy_unit_en(u, d.ccy->en, d.code != "CNY", d.ccy->prefix, d.code)},
                     {"text", schema::card_text(c.kind, value)}});
  }
  return cards;
}

Json first_year_json(const ModelResult& m, double scale) {
  Json rows = Json::array();
  const int i0 = m.t;
  if (i0 < 0 || i0 >= m.n) return rows;
  const auto i = static_cast<std::size_t>(i0);
  const std::pair<std::string_view, double> items[] = {
      {"营业收入", m.revenue[i]}, {"经营成本", m.opex[i]},
      {"折旧", m.dep[i]},         {"利息", m.interest[i] + m.wc_int[i]},
      {"还本", m.principal[i]},   {"所得税", m.tax[i]},
  };
  for (const auto& [label, value] : items)
    rows.push_back(
        {{"label", label}, {"label_en", schema::en(label)}, {"value", num_json(value * scale, 1)}});
  return rows;
}

// A figure rounded to `decimals` places, null when not finite.
void write_num(schema::JsonWriter& w, std::string_view key, double x, int decimals) {
  w.key(key);
  if (std::isfinite(x)) {
    w.number(round_to(x, decimals));
  } else {
    w.null();
  }
}

void write_series(schema::JsonWriter& w, const engine::Series* values, double scale) {
  w.begin_array();
  if (values)
    for (double v : *values) {
      if (const double x = v * scale; std::isfinite(x)) {
        w.number(round_to(x, 4));
      } else {
        w.null();
      }
    }
  w.end_array();
}

void write_ints(schema::JsonWriter& w, const std::vector<int>& values) {
  w.begin_array();
  for (int v : values) w.integer(v);
  w.end_array();
}

// The chart series, in ten-thousand units of the display currency.
void write_chart(schema::JsonWriter& w, const ModelResult& m, const schema::ExtraSeries& extra,
                 double scale) {
  w.begin_object();
  w.key("yr");
  write_ints(w, m.yr);
  w.key("k");
  write_ints(w, m.k);
  w.key("cum_p");
  write_series(w, schema::find_extra(extra, "cum_p"), scale);
  w.key("cum_e");
  write_series(w, schema::find_extra(extra, "cum_e"), scale);
  w.key("cf_project");
  write_series(w, &m.cf_project, scale);
  w.key("revenue");
  write_series(w, &m.revenue, scale);
  w.key("opex");
  write_series(w, &m.opex, scale);
  w.member_integer("t", m.t);
  w.end_object();
}

// "YYYY-MM-DD HH:MM" in local time.
std::string minute_text(double seconds) {
  return wacc::local_time("%Y-%m-%d %H:%M", static_cast<std::time_t>(seconds));
}

// A parameter of the set as a number, else the engine's effective value.
double param_or(const Json& params, std::string_view key, double effective) {
  const Json& v = base::member(params, key);
  return v.is_number() ? v.get<double>() : effective;
}

Json wacc_info_json(const ModelResult& m, const Json& params) {
  return {{"country", text_member(params, "wacc_country")},
          {"sector", text_member(params, "wacc_sector")},
          {"ccy", text_member(params, "wacc_ccy")},
          {"betaU", num_json(param_or(params, "beta_u", m.p.beta_u), 4)},
          {"erp", num_json(param_or(params, "erp", m.p.erp), 6)},
          {"crp", num_json(param_or(params, "crp", m.p.crp), 6)},
          {"rf", num_json(m.p.risk_free_rate, 6)},
          {"cds", num_json(param_or(params, "country_def_spread", 0.0), 6)},
          {"creditSpread", num_json(param_or(params, "credit_spread", 0.0), 6)},
          {"rd", num_json(m.p.wacc_rd, 6)},
          {"wacc", num_json(m.metrics.wacc_capm, 8)}};
}

// The form texts of a parameter set.
void write_display_all(schema::JsonWriter& w, const Json& params) {
  w.begin_object();
  for (auto key : schema::KNOWN_KEYS) {
    auto it = params.find(key);
    if (it == params.end()) continue;
    // A zero storage price shows as an empty field: it then follows the guaranteed tariff.
    if (key == "storage_elec_price" && it->is_number() && std::abs(it->get<double>()) < 1e-12)
      w.member(key, "");
    else
      w.member(key, schema::display_value(key, *it));
  }
  w.end_object();
}

Json display_all(const Json& params) {
  return Json::parse(schema::write_json([&](schema::JsonWriter& w) { write_display_all(w, params); }));
}

// The engine defaults with a scenario's overrides on top, as form texts.
Json scenario_values(const Json& overrides, std::string_view name) {
  Json full = engine::params_to_json(engine::DEFAULTS);
  full.update(overrides);
  Json values = display_all(full);
  values["scenario"] = name;
  return values;
}

void write_labels(schema::JsonWriter& w, const schema::Choice& choice, bool english) {
  w.begin_array();
  for (const auto& option : choice.options) w.text(english ? schema::en(option.label) : option.label);
  w.end_array();
}

std::string field_unit_en(std::string_view unit) {
  if (auto e = schema::en(unit); !e.empty()) return std::string(e);
  if (auto e = unit_en_fallback(unit); !e.empty()) return std::string(e);
  return std::string(unit);
}

void write_groups(schema::JsonWriter& w) {
  w.begin_array();
  for (const auto& g : schema::GROUPS) {
    w.begin_object();
    w.member("title", g.title);
    w.member("title_en", schema::en(g.title));
    w.key("fields");
    w.begin_array();
    for (const auto& f : g.fields) {
      const schema::FieldHint* hint = schema::find_hint(f.key);
      w.begin_object();
      w.member("key", f.key);
      w.member("label", f.label);
      w.member("label_en", schema::en(f.label));
      w.member("kind", schema::kind_name(f.kind));
      w.member("unit", f.unit);
      w.member("unit_en", field_unit_en(f.unit));
      w.member("hint", hint ? hint->zh : std::string_view());
      w.member("hint_en", hint ? hint->en : std::string_view());
      w.end_object();
    }
    w.end_array();
    w.end_object();
  }
  w.end_array();
}

void write_schema_cards(schema::JsonWriter& w) {
  w.begin_array();
  for (const auto& c : schema::CARD_DEFS) {
    const std::string_view unit = schema::card_unit(c.key);
    w.begin_object();
    w.member("key", c.key);
    w.member("label", c.label);
    w.member("label_en", schema::en(c.label));
    w.member("kind", c.kind);
    w.member("cat", c.cat);
    w.member("cat_en", schema::en(c.cat));
    w.member("unit", unit);
    w.member("unit_en", schema::en(unit));
    w.end_object();
  }
  w.end_array();
}

}  // namespace

std::shared_ptr<const Json> Api::live_record() {
  if (auto held = live_.load()) return held;
  auto loaded = std::make_shared<const Json>(wacc::live_data(false));
  // Two first calls may both load; the first stored record is kept by everyone.
  return live_.store_if_empty(std::move(loaded));
}

void Api::set_live(Json record) {
  live_.store(std::make_shared<const Json>(std::move(record)));
}

Json Api::wacc_data(bool force) {
  auto progress = std::make_shared<wacc::RefreshProgress>();
  progress->running = true;
  if (force) refresh_.store(progress);
  std::shared_ptr<const Json> record;
  try {
    record = std::make_shared<const Json>(wacc::live_data(force, progress.get()));
  } catch (...) {
    progress->running = false;
    throw;
  }
  progress->running = false;
  live_.store(record);
  return *record;
}

Json Api::defaults() {
  return {{"ok", true}, {"values", scenario_values(*engine::scenario_overrides("基准"), "基准")}};
}

Json Api::preset(std::string_view name) {
  auto overrides = engine::scenario_overrides(name);
  if (!overrides) return failure("未知情景：" + std::string(name));
  return {{"ok", true}, {"values", scenario_values(*overrides, name)}};
}

Json Api::schema() {
  return Json::parse(schema_text());
}

std::string Api::schema_text() {
  schema::JsonWriter w(256 * 1024);
  w.begin_object();
  w.member("appName", app_name_);
  w.member("version", APP_VERSION);
  w.member("buildStamp", build_stamp(asset_base_));
  w.key("groups");
  write_groups(w);
  for (const bool english : {false, true}) {
    w.key(english ? "choicesEn" : "choices");
    w.begin_object();
    for (const auto& c : schema::CHOICES) {
      w.key(c.key);
      write_labels(w, c, english);
    }
    w.end_object();
  }
  w.key("fieldOptions");
  write_field_options(w, *live_record(), engine::DEFAULTS.wacc_country);
  w.key("defaults");
  Json defaults = engine::params_to_json(engine::DEFAULTS);
  defaults.update(*engine::scenario_overrides("基准"));
  write_display_all(w, defaults);
  w.key("cards");
  write_schema_cards(w);
  w.key("tables");
  schema::write_table_list(w);
  w.key("rules");
  schema::write_rules(w, schema::FIELD_RULES);
  w.key("disableRules");
  schema::write_rules(w, schema::FIELD_DISABLE);
  w.key("notes");
  schema::write_field_notes(w, false);
  w.key("notesEn");
  schema::write_field_notes(w, true);
  for (const bool english : {false, true}) {
    w.key(english ? "scenariosEn" : "scenarios");
    w.begin_array();
    for (auto name : SCENARIO_NAMES) w.text(english ? schema::en(name) : name);
    w.end_array();
  }
  // The size of the comparison runs, for the page's progress texts.
  w.member_integer("sensitivityRuns", static_cast<std::int64_t>(SENS_DRIVERS.size() * SENS_FACTORS.size()));
  w.key("termLevels");
  w.begin_array();
  for (int level : TERM_LEVELS) w.integer(level);
  w.end_array();
  w.key("derivedFields");
  write_derived_fields(w);
  w.key("limits");
  schema::write_limits(w);
  w.key("messages");
  schema::write_messages(w);
  w.end_object();
  return w.take();
}

Json Api::field_options(std::string_view country) {
  return {{"ok", true}, {"options", field_option_lists(*live_record(), country)}};
}

Json Api::compute(const Json& request) {
  return Json::parse(compute_text(request));
}

std::string Api::compute_text(const Json& request) {
  const std::optional<Json> normalised = normalise_currency(request);
  const Json& raw = normalised ? *normalised : request;
  const auto start = std::chrono::steady_clock::now();
  const std::shared_ptr<const Json> live = live_record();

  Json params;
  std::vector<schema::Problem> warnings;
  std::optional<ModelResult> result;
  try {
    schema::FormCheck checked = schema::check_form(raw);
    if (!checked.ok()) return base::dump_json(input_failure(checked.problems));
    params = std::move(checked.params);
    warnings = std::move(checked.problems);
    result.emplace(run_with_market_data(params, *live));
  } catch (const InputError& e) {
    return base::dump_json(input_failure(e));
  }
  auto run = std::make_shared<const LastRun>(LastRun{std::move(*result), params});
  last_.store(run);
  return payload_text(raw, run->params, run->m, *live, start, std::move(warnings));
}

Json Api::payload(const Json& raw, const Json& params, const engine::ModelResult& m, const Json& live,
                  std::chrono::steady_clock::time_point start, std::vector<schema::Problem> warnings) {
  return Json::parse(payload_text(raw, params, m, live, start, std::move(warnings)));
}

std::string Api::payload_text(const Json& raw, const Json& params, const engine::ModelResult& m,
                              const Json& live, std::chrono::steady_clock::time_point start,
                              std::vector<schema::Problem> warnings) {
  const DisplayCurrency d = display_currency(params);
  auto lang_text = [&](std::string_view key) {
    if (std::string v = text_member(raw, key); !v.empty()) return v;
    return text_member(params, key);
  };
  const std::string lang = main_lang_code(lang_text("ui_lang"));
  const std::string lang2 = second_lang_code(lang_text("ui_lang2"));
  const schema::ExtraSeries extra = schema::build_extra(m);

  // The text passes: money units and currency words in the display currency
  // (not for the rate-only cost-of-capital pack and the yuan input units),
  // then whole unit texts in English for an English interface.
  std::optional<MoneyText> money;
  if (d.code != "CNY") money.emplace(d.code, d.ccy->prefix, d.ccy->cn, d.ccy->en, lang);
  const bool english_units = main_lang_code(text_member(params, "ui_lang")) == "en";
  bool money_here = true;
  schema::JsonWriter w(512 * 1024);
  if (money || english_units)
    w.set_text_pass([&](std::string_view text) -> std::optional<std::string> {
      std::optional<std::string> changed;
      if (money && money_here) changed = (*money)(text);
      if (english_units) {
        if (std::string_view en = unit_en_exact(schema::trim(changed ? std::string_view(*changed) : text));
            !en.empty())
          return std::string(en);
      }
      return changed;
    });

  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  w.begin_object();
  w.member("ok", true);
  w.member_number("elapsed", round_to(elapsed, 3));
  w.member("cards", cards_json(m, d, lang));
  w.key("summary");
  w.begin_object();
  w.member_integer("construct", m.t);
  w.member_integer("operate", m.a);
  write_num(w, "investment", m.p.total_investment * d.scale, 1);
  write_num(w, "equity", m.equity * d.scale, 1);
  write_num(w, "debt", m.debt * d.scale, 1);
  w.member_number("wacc", m.metrics.wacc_capm);
  w.member("genType", m.p.gen_type);
  w.end_object();
  w.member("firstYear", first_year_json(m, d.scale));
  w.member("derived", build_derived(m, d.scale));
  w.member("unitMap", build_unit_map(asset_base_, all_units(), lang, lang2, d.code, d.ccy->prefix));
  w.member("ccy", ccy_json(d));
  w.key("tables");
  w.begin_object();
  for (const auto& table_spec : schema::TABLE_SPECS) {
    w.key(table_spec.name);
    schema::write_series_table(w, m, extra, table_spec, d.scale);
  }
  w.member(schema::kGlossaryTable, schema::build_glossary());
  w.key(schema::kDecisionTable);
  schema::write_decision(w, m, d.scale, std::string(d.ccy->cn), d.scale, d.ccy->prefix);
  w.member(schema::kLcoeTable, schema::build_lcoe(m, d.scale, "万元", d.scale));
  money_here = false;
  w.member(schema::kWaccTable, schema::build_wacc_pack(m, live));
  money_here = true;
  w.end_object();
  w.member("waccLive", live);
  w.member("waccInfo", wacc_info_json(m, params));
  w.key("chart");
  write_chart(w, m, extra, d.scale);
  // The form's inputs stay in yuan whatever the display currency: their units
  // come from a yuan map.
  if (d.code != "CNY") {
    money_here = false;
    w.member("inputUnitMap", build_unit_map(asset_base_, all_units(), lang, lang2, "CNY", "元"));
    money_here = true;
  }
  if (Json note = sculpt_note(m, d.scale); !note.is_null()) w.member("sculpt", note);
  // Legal but unusual inputs and doubtful results: shown, never blocking, and
  // in their own words.
  for (auto& warning : schema::result_warnings(m)) warnings.push_back(std::move(warning));
  w.enable_text_pass(false);
  w.member("warnings", schema::problems_json(warnings));
  w.end_object();
  return w.take();
}

// --- exchange rates --------------------------------------------------------

std::shared_ptr<const FxState> Api::fx_state(FxMode mode, bool* pending) {
  if (mode == FxMode::background && rates_fetch_ == RatesFetch::in_call) mode = FxMode::wait;
  const double now =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  std::shared_ptr<const FxState> held = fx_.load();
  if (held && held->src == "live" && now - held->ts < FX_CACHE_SECONDS) return held;
  const bool ask = now - fx_failed_at_.load() >= FX_RETRY_SECONDS;
  if (ask && mode == FxMode::background) {
    // The outcome lands in the held table; the page asks again when it has.
    // Whether a fetch is due is asked again once no other one runs: one
    // that ended since `held` was read may have brought the table or failed.
    const auto due = [this, now] {
      const std::shared_ptr<const FxState> now_held = fx_.load();
      if (now_held && now_held->src == "live" && now - now_held->ts < FX_CACHE_SECONDS) return false;
      return now - fx_failed_at_.load() >= FX_RETRY_SECONDS;
    };
    fx_fetch_->start(due, [this](std::optional<Json> rates) { fx_fetched(std::move(rates)); });
  } else if (ask) {
    if (auto fresh = fx_fetched(fetch_fx_rates())) return fresh;
  }
  // Whether a fetch runs, then the table: a fetch that ended before this
  // point has stored its table already, so no answer misses it unawares.
  if (pending) *pending = fx_fetch_->running();
  held = fx_.load();
  // A live table is kept however old (its time is not renewed, so a call
  // after the retry pause asks again); else the last live table saved on
  // disk; otherwise the fallback, which is never held.
  if (held) return held;
  if (auto saved = load_saved_fx_rates()) {
    // A live table that arrived meanwhile stays.
    return fx_.store_if_empty(
        std::make_shared<const FxState>(FxState{std::move(saved->rates), saved->fetched_at, "saved"}));
  }
  return std::make_shared<const FxState>(FxState{fallback_fx_rates(), 0.0, "fallback"});
}

std::shared_ptr<const FxState> Api::fx_fetched(std::optional<Json> rates) {
  const double now =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  if (!rates) {
    fx_failed_at_.store(now);
    return nullptr;
  }
  fx_failed_at_.store(-std::numeric_limits<double>::infinity());
  save_fx_rates(*rates, now);  // best effort: the table in memory is used all the same
  auto fresh = std::make_shared<const FxState>(FxState{std::move(*rates), now, "live"});
  fx_.store(fresh);
  return fresh;
}

bool Api::fx_pending() const {
  return fx_fetch_->running();
}

namespace {

// Yuan per unit of `code` in a live or saved table; the built-in fallback
// knows no real rate, and no currency is converted at another one's rate.
std::optional<double> yuan_per_unit(const FxState& fx, std::string_view code) {
  if (fx.src != "live" && fx.src != "saved") return std::nullopt;
  const double cny = fx_rate_of(fx.rates, "CNY"), r = fx_rate_of(fx.rates, code);
  if (!(cny > 0.0 && r > 0.0)) return std::nullopt;
  return cny / r;
}

}  // namespace

DisplayCurrency Api::display_currency(const Json& params) {
  DisplayCurrency d;
  if (const Json& code = base::member(params, "display_ccy");
      code.is_string() && schema::find_currency(code.get<std::string>()))
    d.wanted = code.get<std::string>();
  if (d.wanted != "CNY") {
    // A rate the user gave for the chosen currency is theirs to choose: it
    // wins over the table's.
    if (const Json& own = base::member(params, "fx_user_rate");
        own.is_number() && std::isfinite(own.get<double>()) && own.get<double>() > 0.0) {
      d.yuan_per = own.get<double>();
      d.source = "user";
    } else if (const std::shared_ptr<const FxState> fx = fx_state(FxMode::background, &d.pending);
               const std::optional<double> yuan = yuan_per_unit(*fx, d.wanted)) {
      d.yuan_per = *yuan;
      d.source = fx->src;
      d.ts = fx->ts;
    } else {
      d.source = "none";
    }
    // A live table on its way: the page asks again once it is in.
    d.pending = d.pending && d.source != "live" && d.source != "user";
    if (d.source != "none") {
      d.code = d.wanted;
      d.scale = 1.0 / d.yuan_per;
    }
  }
  d.ccy = schema::find_currency(d.code);
  return d;
}

Json ccy_json(const DisplayCurrency& d) {
  Json out = {{"code", d.code},
              {"unit", d.ccy->cn},
              {"unit_en", d.ccy->en},
              {"prefix", d.ccy->prefix},
              {"rate", round_to(d.scale, 6)}};
  // What the exchange-rate note says: the pair, the rate, where it came from
  // and when; or that no rate is known and the figures stay in yuan.
  if (d.wanted != "CNY") {
    Json fx = {{"wanted", d.wanted}, {"source", d.source}};
    if (d.source != "none") fx["yuan_per"] = round_to(d.yuan_per, 6);
    if (d.source == "live" || d.source == "saved") fx["at"] = minute_text(d.ts);
    if (d.pending) fx["pending"] = true;
    out["fx"] = std::move(fx);
  }
  return out;
}

Json Api::fx_rate(bool force) {
  // A forced refresh that fails keeps the table held before (its failure is
  // remembered, so the look-up below does not ask again) and says so.
  std::shared_ptr<const FxState> fx = force ? fx_fetched(fetch_fx_rates()) : nullptr;
  const bool refreshed = fx != nullptr;
  if (!fx) fx = fx_state(FxMode::wait);
  double cny = fx_rate_of(fx->rates, "CNY");
  if (cny == 0.0) cny = 7.0;
  Json answer = {{"ok", true},
                 {"rates", fx->rates},
                 {"source", fx->src.empty() ? std::string("fallback") : fx->src},
                 {"usd_cny", round_to(cny, 4)},
                 {"note", "1 美元 = " + schema::fmt_fixed(cny, 4) + " 元"},
                 {"at", fx->src == "fallback" ? std::string() : minute_text(fx->ts)}};
  if (force) answer["refreshed"] = refreshed;
  return answer;
}

Json Api::fx_status() {
  const std::shared_ptr<const FxState> held = fx_.load();
  return {{"ok", true}, {"pending", fx_pending()}, {"source", held ? held->src : std::string("fallback")}};
}

}  // namespace trevna::app
